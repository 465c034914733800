/*
 * Declares the sign-in records: two shapes that carry a username and password in, and the token
 * answer going out.
 */
#include "app/schemas/auth.hpp"

namespace teskar::api::schemas {

const RecordSpec LoginRequest{"LoginRequest", {text("username"), text("password")}};

// The password grant's form; scope and client credentials are ignored.
const RecordSpec PasswordGrantForm{"PasswordGrantForm",
                                   {
                                       text("grant_type").matching("^password$").optional(),
                                       text("username"),
                                       text("password"),
                                   }};

// token_type is written as "bearer" when the source leaves it out; access_token has no default and
// must be given.
const RecordSpec TokenResponse{
    "TokenResponse",
    {
        text("access_token"),
        text("token_type").defaults_to("bearer"),
    },
};

}  // namespace teskar::api::schemas
