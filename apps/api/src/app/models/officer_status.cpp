/*
 * Maps an officer's working status to its table, through a declaration that is built on the first
 * call and shared by later ones.
 */
#include "app/models/officer_status.hpp"

namespace teskar::api {

// username is both the key and a reference to users.username, so a user has at most one status row
// and the user must exist first.
const db::Table<OfficerStatus>& OfficerStatus::table() {
    using namespace db;
    static const Table<OfficerStatus> declaration(
        "officer_statuses",
        {
            column(&OfficerStatus::username, "username", text(80),
                   {.primary_key = true, .references = "users.username"}),
            column(&OfficerStatus::status, "status", text(40), {.index = true}),
            column(&OfficerStatus::site, "site", text(160)),
            column(&OfficerStatus::post_assignment, "post_assignment", text(160)),
            column(&OfficerStatus::current_dispatch_id, "current_dispatch_id", text(80)),
            column(&OfficerStatus::note, "note", long_text()),
            column(&OfficerStatus::last_updated, "last_updated", date_time(), {.stamped = true}),
        });
    return declaration;
}

}  // namespace teskar::api
