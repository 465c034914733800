#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace teskar::api {

// The claims of an access token. `role` is the role at sign-in, for information only:
// every check reads the role of the user row.
struct TokenClaims {
    std::string sub;   // the user name; empty when the token has none
    std::string role;  // empty when the token has none
    std::int64_t exp = 0;
    std::int64_t iat = 0;
};

// Any reason a token is refused: malformed, bad signature, another algorithm, expired.
class InvalidToken : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A compact HS256 token (header alg "HS256", typ "JWT") with `sub`, `role`, `iat` = now
// and `exp` = now + access_token_minutes, in whole seconds of the service clock.
// Signed with get_settings().jwt_secret, read on first use; an empty key throws
// std::runtime_error.
std::string create_access_token(std::string_view username, std::string_view role);

// The claims of a token whose header names HS256, whose signature verifies under the
// signing key, and whose numeric `exp` lies after now (no leeway). Throws InvalidToken
// otherwise, also for a `sub` or `role` that is not text. An absent `sub` is allowed
// here (empty); the user checks refuse it.
TokenClaims decode_access_token(std::string_view token);

}  // namespace teskar::api
