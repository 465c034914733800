/*
 * Lists officer status rows and stores manual changes to them. An update checks the caller and
 * then the target user, works on the row under a lock or inserts it when there is none, and ends
 * with an audit entry. The lock is taken before the old status is read, so the audited old value
 * is the one this update replaces.
 */
#include "app/services/operations/officer_statuses.hpp"

#include "app/db/query.hpp"
#include "app/errors.hpp"
#include "app/security/roles.hpp"
#include "app/services/audit.hpp"

namespace teskar::api::operations {
namespace {

// Ownership is tested first, so staff and client callers pass for their own row and the role
// matters just for somebody else's.
void check_caller(const User& caller, const std::string& username) {
    if (caller.username == username) return;
    if (caller.role == roles::kStaff) throw forbidden("Officers may update only their own status");
    // Customer accounts must not move officers; every other role may.
    if (caller.role == roles::kClient) throw forbidden("Insufficient role");
}

// Locks the row it returns, so that the comparison, the write and the audited old value in
// update_officer_status rest on one state.
std::optional<OfficerStatus> locked_row(db::Session& session, const std::string& username) {
    return session.query<OfficerStatus>()
        .where(db::eq(&OfficerStatus::username, username))
        .for_update()
        .first();
}

// Compares the same four fields that apply copies and update_columns writes; a field added to
// StatusChange belongs in all three places.
bool same_values(const OfficerStatus& row, const StatusChange& change) {
    return row.status == change.status && row.site == change.site &&
           row.post_assignment == change.post_assignment && row.note == change.note;
}

void apply(OfficerStatus& row, const StatusChange& change) {
    row.status = change.status;
    row.site = change.site;
    row.post_assignment = change.post_assignment;
    row.note = change.note;
}

}  // namespace

std::vector<OfficerStatus> list_officer_statuses(db::Session& session) {
    return session.query<OfficerStatus>().order_by(&OfficerStatus::username).all();
}

OfficerStatus update_officer_status(db::Session& session, const User& caller,
                                    const std::string& username, const StatusChange& change) {
    check_caller(caller, username);
    if (!session.query<User>().where(db::eq(&User::username, username)).first())
        throw not_found("User not found");

    std::optional<OfficerStatus> row = locked_row(session, username);
    std::string old_status;  // empty for a new row
    if (!row) {
        OfficerStatus created{.username = username};
        // The inserted row already carries the change, so the comparison further down finds it
        // equal and no second write follows.
        apply(created, change);
        if (session.add_if_absent(created)) {
            row = created;
        } else {
            // Another request created the row first: update that one.
            row = locked_row(session, username);
            // Reached when the insert was refused and the locked read finds no row either, for
            // example because it was deleted in between.
            if (!row) throw conflict("Officer status changed meanwhile; try again");
            old_status = row->status;
        }
    } else {
        old_status = row->status;
    }
    if (!same_values(*row, change)) {
        apply(*row, change);
        session.update_columns(*row, &OfficerStatus::status, &OfficerStatus::site,
                               &OfficerStatus::post_assignment, &OfficerStatus::note);
    }
    audit(session, {.entity_type = std::string(audit_entity::kOfficerStatus),
                    .entity_id = username,
                    .actor = caller.username,
                    .action = std::string(audit_action::kOfficerStatusUpdated),
                    .field = "status",
                    .old_value = old_status,
                    .new_value = change.status});
    return *row;
}

}  // namespace teskar::api::operations
