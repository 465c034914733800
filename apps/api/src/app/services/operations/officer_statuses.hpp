#pragma once

#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/user.hpp"

// Officer status rows as people set them by hand; the dispatch and roster
// synchronisations write the same rows, and the last writer wins.
namespace teskar::api::operations {

// Every status row by user name, for every role.
std::vector<OfficerStatus> list_officer_statuses(db::Session& session);

// What a manual update stores; fields left out of the request are empty.
struct StatusChange {
    std::string status{};
    std::string site{};
    std::string post_assignment{};
    std::string note{};
};

// Stores `change` in the row of `username` (created when missing; a row another
// session creates meanwhile is updated instead), keeps `current_dispatch_id`, and
// audits "Updated" of field "status" under `caller` even when nothing changed.
// `last_updated` moves only when the row is created or a value changes. Refusals,
// before anything is read: staff for another user 403 "Officers may update only their
// own status", client for another user 403 "Insufficient role"; then 404 "User not
// found" for a name without a user row. Needs a write session; the caller commits.
OfficerStatus update_officer_status(db::Session& session, const User& caller,
                                    const std::string& username, const StatusChange& change);

}  // namespace teskar::api::operations
