/*
 * Maps user accounts to their table through a single declaration that is built on first use.
 */
#include "app/models/user.hpp"

namespace teskar::api {

// The generated id is the key, yet username must stay unique as well: officer statuses, push
// devices and preferences refer to users.username, and a foreign key needs a unique target.
const db::Table<User>& User::table() {
    using namespace db;
    static const Table<User> declaration(
        "users",
        {
            column(&User::id, "id", integer(), {.primary_key = true, .autoincrement = true}),
            column(&User::username, "username", text(80), {.unique = true}),
            column(&User::email, "email", text(255)),
            column(&User::password_hash, "password_hash", text(255)),
            column(&User::role, "role", text(40), {.index = true}),
            column(&User::active, "active", boolean()),
            column(&User::must_reset_password, "must_reset_password", boolean()),
            column(&User::receive_eos_email, "receive_eos_email", boolean()),
            column(&User::created_at, "created_at", date_time(), {.default_now = true}),
        });
    return declaration;
}

}  // namespace teskar::api
