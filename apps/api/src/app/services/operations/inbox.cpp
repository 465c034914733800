/*
 * Gathers what needs action from dispatch orders, reports, the roster, emergencies and GPS
 * locations into one list with counters. build_inbox goes through the sources in turn, narrows
 * them by the caller's role or scope, and lets the builders of inbox_items turn rows into items.
 * The counters follow the rows rather than the items, so the two need not agree. Sorting and the
 * total come last, once all sources have added their items.
 */
#include "app/services/operations/inbox.hpp"

#include <algorithm>
#include <string>

#include "app/models/dispatch_order.hpp"
#include "app/models/report.hpp"
#include "app/schemas/gps_words.hpp"
#include "app/security/roles.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/gps/location_list.hpp"
#include "app/services/gps/location_view.hpp"
#include "app/services/operations/picked_rows.hpp"
#include "app/services/operations/roster_attention.hpp"
#include "app/services/people_time.hpp"
#include "app/services/reports/report_access.hpp"
#include "app/services/sos/emergencies.hpp"
#include "app/text.hpp"

namespace teskar::api::operations {
namespace {

// Report statuses the inbox reads; Closed never shows.
const std::vector<std::string> kActiveReportStatuses{"Open", "Resolved", "Monitoring",
                                                     "Under Review"};
constexpr std::string_view kResolved = "Resolved";
constexpr std::string_view kClosed = "Closed";

template <class Array>
std::vector<std::string> words(const Array& values) {
    return {values.begin(), values.end()};
}

bool is_escalated(const DispatchOrder& order) {
    const auto& levels = dispatch::kEscalatedLevels;
    return std::find(levels.begin(), levels.end(), order.escalation_level) != levels.end();
}

// Only the columns the items and counters use.
std::vector<DispatchOrder> dispatch_rows(db::Session& session, const User& caller) {
    // An item builder that starts to read another column needs it added to this list.
    PickedRows<DispatchOrder> query(&DispatchOrder::dispatch_id, &DispatchOrder::created_at,
                                    &DispatchOrder::priority, &DispatchOrder::site,
                                    &DispatchOrder::title, &DispatchOrder::assigned_to,
                                    &DispatchOrder::status, &DispatchOrder::escalation_level);
    query.where(db::in(&DispatchOrder::status, words(dispatch::kActiveStatuses)));
    // The dispatch list's scope (dispatch::apply_scope): staff see the orders assigned
    // to them.
    if (caller.role == roles::kStaff)
        query.where(db::eq(&DispatchOrder::assigned_to, caller.username));
    return query.order_by(&DispatchOrder::created_at, db::Desc).all(session);
}

std::vector<Report> report_rows(db::Session& session, const User& caller) {
    PickedRows<Report> query(&Report::report_id, &Report::submitted_at, &Report::site,
                             &Report::category, &Report::risk, &Report::status,
                             &Report::assigned_to, &Report::due_date, &Report::follow_up_required);
    query.where(db::in(&Report::status, kActiveReportStatuses));
    // Without a scope condition the caller reads the active reports of all users.
    if (const auto scope = reports::scope_condition(caller)) query.where(*scope);
    return query.order_by(&Report::submitted_at, db::Desc).all(session);
}

bool is_open_report(const Report& report) {
    return report.status != kClosed && report.status != kResolved;
}

// A due date equal to `now` is not overdue yet, and a Resolved report is not, however late.
bool is_overdue(const Report& report, DateTime now) {
    return is_open_report(report) && report.due_date && *report.due_date < now;
}

// An assignee is enough even without the flag; a name made only of blanks counts as none.
bool needs_follow_up(const Report& report) {
    return is_open_report(report) &&
           (report.follow_up_required || !trim(report.assigned_to).empty());
}

}  // namespace

Inbox build_inbox(db::Session& session, const User& caller, DateTime now) {
    const bool command = roles::in_group(caller.role, roles::kCommandRoles);
    const bool staff = caller.role == roles::kStaff;

    Inbox inbox{.generated_at = now};
    InboxCounts& counts = inbox.counts;
    std::vector<InboxItem>& items = inbox.items;

    const std::vector<DispatchOrder> orders = dispatch_rows(session, caller);
    counts.active_dispatch = static_cast<int>(orders.size());
    for (const DispatchOrder& order : orders) {
        const bool is_new = order.status == "New";
        const bool escalated = is_escalated(order);
        // A bool adds 0 or 1. An order that is both New and escalated raises both counters but
        // yields one item.
        counts.new_dispatch += is_new;
        counts.escalated_dispatch += escalated;
        if (is_new || escalated) items.push_back(dispatch_item(order));
    }

    const std::vector<Report> reports = report_rows(session, caller);
    for (const Report& report : reports)
        if (is_overdue(report, now)) {
            ++counts.overdue_reports;
            items.push_back(report_item(report, true));
        }
    // A report that is overdue and also needs follow-up raises both counters, while its item from
    // the first loop stands for it. One that is overdue without flag or assignee is counted above
    // only.
    for (const Report& report : reports)
        if (needs_follow_up(report)) {
            ++counts.active_follow_up;
            if (!is_overdue(report, now)) items.push_back(report_item(report, false));
        }

    const RosterAttention roster = roster_attention(session, caller, now);
    // The horizon and grace period come with the roster result; the zone turns shift times into
    // the caller's local time.
    const RosterItemRules rules{.now = now,
                                .horizon = roster.horizon,
                                .grace_minutes = roster.settings.late_grace_minutes,
                                .confirmation_requests = staff,
                                .zone = user_display_zone(session, caller.username)};
    for (const Shift& shift : roster.shifts)
        if (auto item = roster_item(shift, rules)) items.push_back(std::move(*item));
    // Taken as roster_attention gives it, not counted from the items pushed above.
    counts.roster_alerts = roster.alert_total;

    if (command)
        for (const roster::CoverageRow& row : roster.posts)
            if (row.vacant_positions > 0) items.push_back(vacant_post_item(row, now));

    for (const EmergencyEvent& emergency : sos::active_emergencies(session, caller))
        items.push_back(sos_item(emergency));

    // location_views is not given the caller, so this role test is what keeps other users'
    // positions out of the inbox. Off-duty officers neither count nor get an item.
    if (command)
        for (const gps::LocationView& view : gps::location_views(session, now))
            if (view.location.officer_status != gps::kOffDuty && is_gps_alert(view)) {
                ++counts.gps_alerts;
                items.push_back(gps_item(view));
            }

    sort_items(items);
    // Counts items, not alerts: one New and escalated order plus one overdue, assigned report give
    // 1 in new_dispatch, escalated_dispatch, overdue_reports and active_follow_up, but a total of
    // 2.
    counts.total = static_cast<int>(items.size());
    return inbox;
}

}  // namespace teskar::api::operations
