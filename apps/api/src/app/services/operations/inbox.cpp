#include "app/services/operations/inbox.hpp"

#include <algorithm>
#include <string>

#include "app/db/query.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/report.hpp"
#include "app/models/roster.hpp"
#include "app/security/roles.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/dispatch/order_access.hpp"
#include "app/services/gps/gps_service.hpp"
#include "app/services/mobile/emergencies.hpp"
#include "app/services/people_time.hpp"
#include "app/services/reports/report_access.hpp"
#include "app/services/roster/roster_service.hpp"
#include "app/services/roster/shift_checks.hpp"
#include "app/text.hpp"

namespace teskar::api::operations {
namespace {

constexpr double kSecondsPerHour = 3600.0;
// Shifts that ended this long ago still show their exceptions.
constexpr double kRecentEndHours = 4.0;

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

std::vector<DispatchOrder> dispatch_rows(db::Session& session, const User& caller) {
    auto query = session.query<DispatchOrder>().where(
        db::in(&DispatchOrder::status, words(dispatch::kActiveStatuses)));
    dispatch::apply_scope(query, caller);
    return query.order_by(&DispatchOrder::created_at, db::Desc).all();
}

std::vector<Report> report_rows(db::Session& session, const User& caller) {
    auto query = session.query<Report>().where(db::in(&Report::status, kActiveReportStatuses));
    reports::apply_scope(query, caller);
    return query.order_by(&Report::submitted_at, db::Desc).all();
}

std::vector<Shift> shift_rows(db::Session& session, const User& caller, DateTime now,
                              DateTime horizon) {
    auto query =
        session.query<Shift>()
            .where(db::ge(&Shift::end_at, now.plus_seconds(-kRecentEndHours * kSecondsPerHour)))
            .where(db::le(&Shift::start_at, horizon));
    if (caller.role == roles::kStaff) query.where(db::eq(&Shift::username, caller.username));
    return query.order_by(&Shift::start_at).order_by(&Shift::shift_id).all();
}

bool is_open_report(const Report& report) {
    return report.status != kClosed && report.status != kResolved;
}

bool is_overdue(const Report& report, DateTime now) {
    return is_open_report(report) && report.due_date && *report.due_date < now;
}

bool needs_follow_up(const Report& report) {
    return is_open_report(report) &&
           (report.follow_up_required || !trim(report.assigned_to).empty());
}

// Severity first, then newest first with timeless items last; ties keep their order.
void sort_items(std::vector<InboxItem>& items) {
    std::stable_sort(items.begin(), items.end(), [](const InboxItem& a, const InboxItem& b) {
        const int rank_a = severity_rank(a.severity), rank_b = severity_rank(b.severity);
        if (rank_a != rank_b) return rank_a < rank_b;
        if (a.occurred_at && b.occurred_at) return *b.occurred_at < *a.occurred_at;
        return a.occurred_at.has_value() && !b.occurred_at.has_value();
    });
}

}  // namespace

Inbox build_inbox(db::Session& session, const User& caller, DateTime now) {
    const bool command = roles::in_group(caller.role, roles::kCommandRoles);
    const bool staff = caller.role == roles::kStaff;
    const RosterSettings settings = roster::get_settings(session, now);
    const DateTime horizon =
        now.plus_seconds(settings.upcoming_confirmation_hours * kSecondsPerHour);

    Inbox inbox{.generated_at = now};
    InboxCounts& counts = inbox.counts;
    std::vector<InboxItem>& items = inbox.items;

    const std::vector<DispatchOrder> orders = dispatch_rows(session, caller);
    counts.active_dispatch = static_cast<int>(orders.size());
    for (const DispatchOrder& order : orders) {
        const bool is_new = order.status == "New";
        const bool escalated = is_escalated(order);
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
    for (const Report& report : reports)
        if (needs_follow_up(report)) {
            ++counts.active_follow_up;
            if (!is_overdue(report, now)) items.push_back(report_item(report, false));
        }

    const RosterItemRules rules{.now = now,
                                .horizon = horizon,
                                .grace_minutes = settings.late_grace_minutes,
                                .confirmation_requests = staff,
                                .zone = user_display_zone(session, caller.username)};
    for (const Shift& shift : shift_rows(session, caller, now, horizon))
        if (auto item = roster_item(shift, rules)) items.push_back(std::move(*item));
    counts.roster_alerts = roster::alert_summary(session, caller, now).total;

    if (command)
        for (const roster::CoverageRow& row : roster::coverage_snapshot(session, now))
            if (row.vacant_positions > 0) items.push_back(vacant_post_item(row, now));

    for (const EmergencyEvent& emergency : mobile::active_emergencies(session, caller))
        items.push_back(sos_item(emergency));

    if (command)
        for (const Json& location : gps::list_locations(session, now))
            if (location.at("officer_status").get_ref<const std::string&>() != gps::kOffDuty &&
                is_gps_alert(location)) {
                ++counts.gps_alerts;
                items.push_back(gps_item(location));
            }

    sort_items(items);
    counts.total = static_cast<int>(items.size());
    return inbox;
}

}  // namespace teskar::api::operations
