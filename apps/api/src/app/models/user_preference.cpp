/*
 * Maps a user's display preferences to their table, through one declaration built on the first
 * call.
 */
#include "app/models/user_preference.hpp"

namespace teskar::api {

// Sharing its key with users.username limits each user to one row, and a row cannot be stored for
// an unknown user.
const db::Table<UserPreference>& UserPreference::table() {
    using namespace db;
    static const Table<UserPreference> declaration(
        "user_preferences",
        {
            column(&UserPreference::username, "username", text(80),
                   {.primary_key = true, .references = "users.username"}),
            column(&UserPreference::theme, "theme", text(20)),
            column(&UserPreference::language, "language", text(10)),
            column(&UserPreference::timezone, "timezone", text(80)),
            column(&UserPreference::compact_mode, "compact_mode", boolean()),
            column(&UserPreference::updated_at, "updated_at", date_time(), {.stamped = true}),
        });
    return declaration;
}

}  // namespace teskar::api
