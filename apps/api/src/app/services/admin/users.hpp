#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/db/table_rows.hpp"
#include "app/models/user.hpp"

// User accounts. Only a super-admin grants the super-admin role or changes, resets or
// deactivates a super-admin's account, and one active super-admin always remains, so
// that an administrator can neither promote itself nor lock the owners out.
namespace teskar::api {

// By name; inactive accounts only with `include_inactive`.
db::TableRows<User> list_users(db::Session& session, bool include_inactive);

// What a UserCreate body describes, its password aside.
struct NewUser {
    std::string username;
    std::string email;
    std::string role;
    bool active = true;
    bool must_reset_password = true;
    bool receive_eos_email = false;
};

// The account of `request`, checked but not stored and without its password hash.
// Refusals: 409 "Username already exists", 422 "Role must be one of: …", 403
// "Insufficient role" for a super-admin made by another role.
User new_user(db::Session& session, const NewUser& request, const User& actor);

// Stores the account with its preference and field rows and the "User created" audit
// row. 409 "Username already exists" when the name was taken meanwhile. Not committed.
void store_new_user(db::Session& session, User& user, const User& actor);

// What update_user did.
struct UserUpdateResult {
    User user;
    bool deactivated = false;  // active before, inactive now
};

// The fields a UserUpdate body names; absent ones keep the account's.
struct UserEdit {
    std::optional<std::string> email{};
    std::optional<std::string> role{};
    std::optional<bool> active{};
    std::optional<bool> must_reset_password{};
    std::optional<bool> receive_eos_email{};
};

// Applies the edit, each change audited ("User updated"); the field
// rows follow the role. Refusals in order: 404 "User not found", 422 role word, 409
// "You cannot deactivate your own active session", 403 "Insufficient role" (super-admin
// accounts and grants), 409 for the last active super-admin. Not committed.
UserUpdateResult update_user(db::Session& session, const std::string& username,
                             const UserEdit& edit, const User& actor);

// The account may get a new password from `actor`: 404 "User not found", 403
// "Insufficient role" for a super-admin's account reset by another role.
void check_password_reset(db::Session& session, const std::string& username, const User& actor);

// Stores the new hash and the reset flag, audited "Password reset" (the checks of
// check_password_reset run again). Not committed.
User reset_password(db::Session& session, const std::string& username, const std::string& hash,
                    bool require_change, const User& actor);

}  // namespace teskar::api
