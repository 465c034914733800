/*
 * Declares the user record as answered and the bodies that create, change and reset an account. A
 * password is accepted by the create and reset specs but is no field of the answer or the patch.
 */
#include "app/schemas/users.hpp"

#include "app/schemas/role_words.hpp"

namespace teskar::api::schemas {

const RecordSpec UserOut{
    "UserOut",
    {
        text("username"),
        text("email"),
        text("role").known_words(roles::kRoleWords),
        boolean("active"),
        boolean("must_reset_password"),
        boolean("receive_eos_email"),
    },
};

// The role word is checked by the route, which names the valid roles in its message.
const RecordSpec UserCreate{
    "UserCreate",
    {
        text("username").length(3, 80).matching("^[A-Za-z0-9._-]+$"),
        text("email").max_chars(255).defaults_to(""),
        text("role").max_chars(40).one_of(roles::kRoleWords).defaults_to("staff"),
        text("password").length(8, 200),
        boolean("active").defaults_to(true),
        boolean("must_reset_password").defaults_to(true),
        boolean("receive_eos_email").defaults_to(false),
    },
};

// `optional` lets a field be left out and `never_null` concerns a sent null, so a patch names just
// what it changes.
const RecordSpec UserUpdate{
    "UserUpdate",
    {
        text("email").max_chars(255).optional().never_null(),
        text("role").max_chars(40).one_of(roles::kRoleWords).optional().never_null(),
        boolean("active").optional().never_null(),
        boolean("must_reset_password").optional().never_null(),
        boolean("receive_eos_email").optional().never_null(),
    },
};

// The password bounds equal those of `UserCreate`; change both together.
const RecordSpec PasswordResetRequest{
    "PasswordResetRequest",
    {
        text("password").length(8, 200),
        boolean("require_change").defaults_to(true),
    },
};

}  // namespace teskar::api::schemas
