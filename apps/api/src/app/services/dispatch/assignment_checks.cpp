/*
 * Collects the reasons against giving an officer an order, first from the officer's status row,
 * then from the roster shift around `now`. A missing row or shift adds no issue.
 */
#include "app/services/dispatch/assignment_checks.hpp"

#include <algorithm>

#include "app/db/condition.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/roster.hpp"
#include "app/services/dispatch/dispatch_messages.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/dispatch/officer_sync.hpp"
#include "app/services/roster/roster_vocabulary.hpp"

namespace teskar::api::dispatch {
namespace {

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

void status_issues(db::Session& session, const OfficerStatus& row, const std::string& excluded,
                   std::vector<std::string>& issues) {
    const std::string& current = row.current_dispatch_id;
    // With an empty `excluded`, any current order counts as another one.
    const bool other_order = !current.empty() && current != excluded;
    if (one_of(kOfficerAwayStatuses, row.status)) {
        issues.push_back(message::officer_status_is(row.status));
    } else if (one_of(kOfficerBusyStatuses, row.status)) {
        // An officer En Route on D-2 while D-1 is excluded gets "already assigned to D-2" in place
        // of the status. If D-2 is still active, the lookup below adds "has active dispatch D-2".
        if (other_order)
            issues.push_back(message::already_assigned(current));
        else if (row.status != kOfficerAssigned || excluded.empty())
            issues.push_back(message::officer_status_is(row.status));
    }
    // Reached for away officers too: one who is Off Duty with another active order gets both
    // issues.
    if (!other_order) return;
    const auto order = session.get<DispatchOrder>(current);
    // An id without a stored order, or an order that has ended, adds nothing more.
    if (!order || !is_active_status(order->status)) return;
    std::string text = message::has_active_dispatch(order->dispatch_id);
    if (std::find(issues.begin(), issues.end(), text) == issues.end())
        issues.push_back(std::move(text));
}

// The officer's latest-starting shift around `now` that has not ended by its status.
std::optional<Shift> current_shift(db::Session& session, const std::string& username,
                                   DateTime now) {
    // Both ends count, so at a handover exactly at `now` the ending and the starting shift both
    // match. The later start wins, and the shift id settles equal starts so that the choice stays
    // the same between calls.
    auto query = session.query<Shift>()
                     .where(db::eq(&Shift::username, username))
                     .where(db::le(&Shift::start_at, now))
                     .where(db::ge(&Shift::end_at, now));
    for (const std::string_view status : roster::kTerminalShiftStatuses)
        query.where(db::ne(&Shift::status, std::string(status)));
    return query.order_by(&Shift::start_at, db::Order::Desc)
        .order_by(&Shift::shift_id, db::Order::Desc)
        .first();
}

}  // namespace

std::vector<std::string> assignment_issues(db::Session& session, const std::string& username,
                                           const std::string& excluding_dispatch_id, DateTime now) {
    std::vector<std::string> issues;
    if (const auto row = session.get<OfficerStatus>(username))
        status_issues(session, *row, excluding_dispatch_id, issues);
    const auto shift = current_shift(session, username, now);
    if (shift && shift->status != roster::kCheckedIn)
        issues.push_back(message::shift_not_checked_in(shift->shift_id, shift->status));
    return issues;
}

}  // namespace teskar::api::dispatch
