/*
 * Keeps an officer's status row in step with the dispatch orders assigned to them. Both entry
 * points load the row, choose what it should point at, write it through the session and leave an
 * audit entry. The choice runs from the order at hand to the best remaining active order and, in
 * the sync only, to the checked-in shift, before the row falls back to no post. Remaining orders
 * are read from the database, so the order at hand is passed along by id and left out of that
 * search.
 */
#include "app/services/dispatch/officer_sync.hpp"

#include <algorithm>
#include <vector>

#include "app/db/condition.hpp"
#include "app/services/audit.hpp"
#include "app/services/dispatch/dispatch_messages.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/roster/on_duty.hpp"

namespace teskar::api::dispatch {
namespace {

// What the old value of a row added by this synchronisation reads as.
constexpr std::string_view kNoValue = "None";

// Higher goes first in `best_remaining_order`. The fallback 1 makes New and Acknowledged equal,
// which leaves the choice between them to age.
int rank(std::string_view status) {
    if (status == "On Scene") return 3;
    if (status == "En Route") return 2;
    return 1;
}

// The post an order gives its officer's row.
std::string post_of(const DispatchOrder& order) {
    // A blank area falls back to the title, so the row still says something about where or what
    // the work is.
    return order.location_area.empty() ? order.title : order.location_area;
}

// The row points at `order` and takes its status, site and post.
void point_at(OfficerStatus& row, const DispatchOrder& order) {
    // Status, site, post and order id are set together so that the row never mixes two orders. The
    // order must be active, because a finished status would come out as "Assigned"; both callers
    // see to that. The note is left to the caller, as its wording depends on why the row moved.
    row.status = std::string(officer_status_for(order.status));
    row.site = order.site;
    row.post_assignment = post_of(order);
    row.current_dispatch_id = order.dispatch_id;
}

void point_nowhere(OfficerStatus& row, std::string site, std::string post) {
    row.status = std::string(kOfficerAvailable);
    row.site = std::move(site);
    row.post_assignment = std::move(post);
    // An empty id means the officer has no current order; `release_old_assignee` relies on this
    // field to tell whose row it may change.
    row.current_dispatch_id.clear();
}

// The status row of `username` and its status and current order before this change
// ("None" for both when the row is added now).
struct StatusRow {
    OfficerStatus row;
    std::string old_status;
    std::string old_dispatch_id;
};

// Reads the row or inserts a fresh one, and copies the old values out before the caller overwrites
// the row in place. The insert may lose to another session, in which case the stored row is read
// again and its real values, not "None", become the old ones.
StatusRow status_row(db::Session& session, const std::string& username) {
    std::optional<OfficerStatus> stored = session.get<OfficerStatus>(username);
    if (!stored) {
        OfficerStatus added{.username = username};
        if (session.add_if_absent(added))
            return {std::move(added), std::string(kNoValue), std::string(kNoValue)};
        // Another session added it first: change theirs.
        stored = session.get<OfficerStatus>(username);
    }
    // Throws if the row is still missing after the second read, rather than going on with an empty
    // one.
    StatusRow entry{std::move(stored.value()), "", ""};
    entry.old_status = entry.row.status;
    entry.old_dispatch_id = entry.row.current_dispatch_id;
    return entry;
}

}  // namespace

std::string_view officer_status_for(std::string_view dispatch_status) {
    if (dispatch_status == "En Route") return kOfficerEnRoute;
    if (dispatch_status == "On Scene") return kOfficerOnScene;
    return kOfficerAssigned;
}

// The query sorts by age, with the id settling equal times, and the sort in memory then ranks by
// status. With New from 08:00, En Route from 09:00 and En Route from 09:30 the ranks are 1, 2 and
// 2, so the 09:00 order wins. The exclusion is needed because the stored order may still be active
// and under this officer when a reassignment asks.
std::optional<DispatchOrder> best_remaining_order(db::Session& session, const std::string& username,
                                                  const std::string& excluded_dispatch_id) {
    const std::vector<std::string> active(kActiveStatuses.begin(), kActiveStatuses.end());
    std::vector<DispatchOrder> orders =
        session.query<DispatchOrder>()
            .where(db::eq(&DispatchOrder::assigned_to, username))
            .where(db::in(&DispatchOrder::status, active))
            .where(db::ne(&DispatchOrder::dispatch_id, excluded_dispatch_id))
            .order_by(&DispatchOrder::created_at)
            .order_by(&DispatchOrder::dispatch_id)
            .all();
    if (orders.empty()) return std::nullopt;
    // Stable: among equal ranks the oldest stays first.
    std::stable_sort(orders.begin(), orders.end(),
                     [](const auto& a, const auto& b) { return rank(a.status) > rank(b.status); });
    return std::move(orders.front());
}

// The first branch that applies decides the row: the order itself if active, then another active
// order, then the current shift, then nothing. Order changes must be stored before this call,
// since the later branches read the database while the first trusts the `order` passed in.
OfficerStatus sync_officer_from_dispatch(db::Session& session, const DispatchOrder& order,
                                         std::string_view actor, DateTime now) {
    StatusRow entry = status_row(session, order.assigned_to);
    OfficerStatus& row = entry.row;
    if (is_active_status(order.status)) {
        point_at(row, order);
        row.note = message::synchronized_from(order.dispatch_id);
    } else if (const auto remaining =
                   best_remaining_order(session, order.assigned_to, order.dispatch_id)) {
        point_at(row, *remaining);
        row.note = message::synchronized_from(remaining->dispatch_id);
    } else if (const auto shift =
                   roster::current_checked_in_shift(session, order.assigned_to, now)) {
        point_nowhere(row, shift->site, shift->post_name);
        // A shift without a post name is described by its site in the note, while the row's own
        // post stays empty.
        row.note = message::returned_to_post(
            order.dispatch_id, shift->post_name.empty() ? shift->site : shift->post_name);
    } else {
        point_nowhere(row, "", "");
        row.note = message::nothing_remains(order.dispatch_id);
    }
    session.update(row);  // stamps `last_updated`
    // The row is written even when nothing moved, but the trail gets an entry only for a new
    // status or order. Editing the title of an En Route order leaves "En Route / D1" on both sides
    // and adds none; moving it to On Scene does.
    if (row.status != entry.old_status || row.current_dispatch_id != entry.old_dispatch_id)
        audit(session, {.entity_type = std::string(audit_entity::kOfficerStatus),
                        .entity_id = row.username,
                        .actor = std::string(actor),
                        .action = std::string(audit_action::kDispatchSynchronization),
                        .field = "status",
                        .old_value = entry.old_status + " / " + entry.old_dispatch_id,
                        .new_value = row.status + " / " + row.current_dispatch_id,
                        .note = row.note});
    return row;
}

// Unlike the sync, this does not consult the roster: an officer with no other active order ends up
// without a site and post, even during a checked-in shift.
void release_old_assignee(db::Session& session, const std::string& username,
                          const std::string& dispatch_id, std::string_view actor) {
    if (username.empty()) return;
    std::optional<OfficerStatus> row = session.get<OfficerStatus>(username);
    // A row that points at another order describes work this reassignment does not touch, so it
    // must not be overwritten.
    if (!row || row->current_dispatch_id != dispatch_id) return;
    // Copied now because `point_at` and `point_nowhere` replace the status in place.
    const std::string old_status = row->status;
    if (const auto remaining = best_remaining_order(session, username, dispatch_id)) {
        point_at(*row, *remaining);
        row->note = message::returned_to_order(remaining->dispatch_id);
    } else {
        point_nowhere(*row, "", "");
        row->note = message::released_from(dispatch_id);
    }
    session.update(*row);
    audit(session, {.entity_type = std::string(audit_entity::kOfficerStatus),
                    .entity_id = username,
                    .actor = std::string(actor),
                    .action = std::string(audit_action::kDispatchReassignmentSynchronization),
                    .field = "status",
                    .old_value = old_status,
                    .new_value = row->status,
                    .note = row->note});
}

}  // namespace teskar::api::dispatch
