/*
 * Keeps an officer's status row in step with the roster. Both sync functions load or create the
 * row through officer_row, change its fields in memory and pass it to store, which writes it and
 * records the audit event. The status from before the change travels beside the row, because by
 * the time of the audit the row holds the new one. active_dispatch stands apart as a lookup of
 * dispatch orders.
 */
#include "app/services/roster/officer_sync.hpp"

#include "app/db/condition.hpp"
#include "app/services/audit.hpp"
#include "app/services/roster/roster_messages.hpp"
#include "app/services/roster/roster_vocabulary.hpp"

namespace teskar::api::roster {
namespace {

constexpr std::string_view kAvailable = "Available";
constexpr std::string_view kOffDuty = "Off Duty";

// The officer's status row and the status it had before this change ("" for a row
// added now).
struct StatusRow {
    OfficerStatus row;
    std::string previous_status;
};

StatusRow officer_row(db::Session& session, const std::string& username) {
    if (auto stored = session.get<OfficerStatus>(username)) {
        // Copied before the row is moved: the braces below are evaluated left to right, so reading
        // the status there would read a moved-from row.
        const std::string status = stored->status;
        return {std::move(*stored), status};
    }
    OfficerStatus added{.username = username};
    // False means a row for this user already exists, such as one added since the lookup above.
    // That row is then read and used, with its own status as the previous one; value() throws if
    // it cannot be found.
    if (session.add_if_absent(added)) return {std::move(added), ""};
    OfficerStatus other = session.get<OfficerStatus>(username).value();
    const std::string status = other.status;
    return {std::move(other), status};
}

// Writes the row (its `last_updated` is stamped by the table) and audits the change.
OfficerStatus store(db::Session& session, StatusRow& entry, std::string_view actor) {
    OfficerStatus& row = entry.row;
    session.update(row);
    // Recorded on every call, even when old and new status are equal, as for an officer already
    // Available who checks in.
    audit(session, {.entity_type = std::string(audit_entity::kOfficerStatus),
                    .entity_id = row.username,
                    .actor = std::string(actor),
                    .action = std::string(audit_action::kSynchronizedFromRoster),
                    .field = "status",
                    .old_value = entry.previous_status,
                    .new_value = row.status,
                    .note = row.note});
    return row;
}

}  // namespace

// The newest order in an active status assigned to the user, the higher dispatch_id winning
// between equal creation times; nothing if there is none.
std::optional<DispatchOrder> active_dispatch(db::Session& session, const std::string& username) {
    const std::vector<std::string> active(kActiveDispatchStatuses.begin(),
                                          kActiveDispatchStatuses.end());
    return session.query<DispatchOrder>()
        .where(db::eq(&DispatchOrder::assigned_to, username))
        .where(db::in(&DispatchOrder::status, active))
        .order_by(&DispatchOrder::created_at, db::Desc)
        .order_by(&DispatchOrder::dispatch_id, db::Desc)
        .first();
}

OfficerStatus sync_status_checked_in(db::Session& session, const Shift& shift,
                                     std::string_view actor) {
    StatusRow entry = officer_row(session, shift.username);
    entry.row.status = kAvailable;
    entry.row.site = shift.site;
    entry.row.post_assignment = shift.post_name;
    // Check-in drops the dispatch id whatever it was, so a later sync_status_off_duty is not held
    // back by it.
    entry.row.current_dispatch_id.clear();
    entry.row.note = message::checked_in(shift.shift_id);
    return store(session, entry, actor);
}

OfficerStatus sync_status_off_duty(db::Session& session, const Shift& shift, std::string_view actor,
                                   const std::string& reason) {
    StatusRow entry = officer_row(session, shift.username);
    // An officer on a dispatch keeps status, site and post when the shift ends. The row is
    // returned as loaded, with no update and no audit event, so `reason` is recorded nowhere here.
    if (!entry.row.current_dispatch_id.empty()) return entry.row;
    entry.row.status = kOffDuty;
    entry.row.site.clear();
    entry.row.post_assignment.clear();
    entry.row.note = reason;
    return store(session, entry, actor);
}

}  // namespace teskar::api::roster
