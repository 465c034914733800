#include "app/services/end_of_shift/snapshot.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/db/query.hpp"
#include "app/errors.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/roster.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/roster/roster_vocabulary.hpp"

namespace teskar::api::end_of_shift {
namespace {

constexpr std::array<std::string_view, 2> kUrgentPriorities{"Urgent", "Emergency"};

bool is_filter(std::string_view value, std::string_view all_word) {
    return !value.empty() && value != all_word;
}

template <std::size_t N>
bool is_one_of(std::string_view value, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), value) != words.end();
}

Json api_time(const std::optional<DateTime>& value) {
    return value ? Json(to_api_text(*value)) : Json(nullptr);
}

std::vector<std::string> active_statuses() {
    return {dispatch::kActiveStatuses.begin(), dispatch::kActiveStatuses.end()};
}

std::vector<DispatchOrder> window_orders(db::Session& session, const DateTime& start,
                                         const DateTime& end, std::string_view dispatcher,
                                         std::string_view site_filter) {
    using db::ge;
    auto query = session.query<DispatchOrder>();
    query.where(db::le(&DispatchOrder::created_at, end) &&
                (ge(&DispatchOrder::completed_at, start) ||
                 ge(&DispatchOrder::cancelled_at, start) ||
                 db::in(&DispatchOrder::status, active_statuses()) ||
                 ge(&DispatchOrder::created_at, start)));
    if (is_filter(site_filter, kAllSites))
        query.where(db::eq(&DispatchOrder::site, std::string(site_filter)));
    if (is_filter(dispatcher, kAllDispatchers))
        query.where(db::eq(&DispatchOrder::created_by, std::string(dispatcher)));
    return query.order_by(&DispatchOrder::created_at).order_by(&DispatchOrder::dispatch_id).all();
}

std::vector<Shift> window_shifts(db::Session& session, const DateTime& start, const DateTime& end,
                                 std::string_view site_filter) {
    auto query = session.query<Shift>();
    query.where(db::lt(&Shift::start_at, end) && db::gt(&Shift::end_at, start));
    if (is_filter(site_filter, kAllSites))
        query.where(db::eq(&Shift::site, std::string(site_filter)));
    return query.order_by(&Shift::start_at).order_by(&Shift::shift_id).all();
}

Json order_row(const DispatchOrder& o) {
    return {{"dispatch_id", o.dispatch_id},
            {"created_at", to_api_text(o.created_at)},
            {"priority", o.priority},
            {"site", o.site},
            {"location_area", o.location_area},
            {"title", o.title},
            {"assigned_to", o.assigned_to},
            {"created_by", o.created_by},
            {"status", o.status},
            {"acknowledged_at", api_time(o.acknowledged_at)},
            {"en_route_at", api_time(o.en_route_at)},
            {"on_scene_at", api_time(o.on_scene_at)},
            {"completed_at", api_time(o.completed_at)},
            {"cancelled_at", api_time(o.cancelled_at)},
            {"escalation_level", o.escalation_level},
            {"linked_report_id", o.linked_report_id},
            {"response_note", o.response_note}};
}

Json shift_row(const Shift& s) {
    return {{"shift_id", s.shift_id},
            {"start_at", to_api_text(s.start_at)},
            {"end_at", to_api_text(s.end_at)},
            {"username", s.username},
            {"site", s.site},
            {"post_id", s.post_id},
            {"post_name", s.post_name},
            {"shift_role", s.shift_role},
            {"status", s.status},
            {"confirmation_at", api_time(s.confirmation_at)},
            {"check_in_at", api_time(s.check_in_at)},
            {"check_out_at", api_time(s.check_out_at)},
            {"call_off_reason", s.call_off_reason},
            {"replacement_for", s.replacement_for}};
}

// The mean of the per-order minutes to acknowledgement, each rounded to one decimal;
// null when no order was acknowledged.
Json average_acknowledgement(const std::vector<DispatchOrder>& orders) {
    double total = 0;
    int count = 0;
    for (const DispatchOrder& o : orders)
        if (o.acknowledged_at) {
            total += round_to(o.acknowledged_at->seconds_since(o.created_at) / 60.0, 1);
            ++count;
        }
    if (count == 0) return nullptr;
    return round_to(total / count, 1);
}

Json metrics_of(const std::vector<DispatchOrder>& orders, const std::vector<Shift>& shifts,
                const DateTime& start, const DateTime& end) {
    const auto orders_where = [&](auto test) {
        return std::count_if(orders.begin(), orders.end(), test);
    };
    const auto shifts_where = [&](auto test) {
        return std::count_if(shifts.begin(), shifts.end(), test);
    };
    const auto shifts_in = [&](std::string_view status) {
        return shifts_where([&](const Shift& s) { return s.status == status; });
    };
    return {
        {"order_count", orders.size()},
        {"completed", orders_where([](const DispatchOrder& o) { return o.status == "Completed"; })},
        {"cancelled", orders_where([](const DispatchOrder& o) { return o.status == "Cancelled"; })},
        {"active_carryover",
         orders_where([](const DispatchOrder& o) { return dispatch::is_active_status(o.status); })},
        {"urgent_emergency", orders_where([](const DispatchOrder& o) {
             return is_one_of(o.priority, kUrgentPriorities);
         })},
        {"escalation_events", orders_where([](const DispatchOrder& o) {
             return is_one_of(o.escalation_level, dispatch::kEscalatedLevels);
         })},
        {"average_acknowledgement_minutes", average_acknowledgement(orders)},
        {"roster_assignments", shifts.size()},
        {"roster_checked_in",
         shifts_where([](const Shift& s) { return s.check_in_at.has_value(); })},
        {"roster_completed", shifts_in(roster::kCompleted)},
        {"roster_call_offs", shifts_in(roster::kCallOff)},
        {"roster_no_shows", shifts_in(roster::kNoShow)},
        {"roster_cancelled", shifts_in(roster::kCancelled)},
        {"shift_duration_hours", round_to(end.seconds_since(start) / 3600.0, 2)},
    };
}

}  // namespace

void check_window(const DateTime& start, const DateTime& end) {
    if (end <= start) throw invalid(std::string(message::kEndNotAfterStart));
    if (end.micros - start.micros > kMaxWindowSeconds * 1'000'000LL)
        throw invalid(std::string(message::kWindowTooLong));
}

Snapshot build_snapshot(db::Session& session, const DateTime& start, const DateTime& end,
                        std::string_view dispatcher, std::string_view site_filter) {
    check_window(start, end);
    const std::vector<DispatchOrder> orders =
        window_orders(session, start, end, dispatcher, site_filter);
    const std::vector<Shift> shifts = window_shifts(session, start, end, site_filter);
    Snapshot snapshot;
    for (const DispatchOrder& order : orders) snapshot.orders.push_back(order_row(order));
    for (const Shift& shift : shifts) snapshot.roster.push_back(shift_row(shift));
    snapshot.metrics = metrics_of(orders, shifts, start, end);
    return snapshot;
}

double round_to(double value, int decimals) {
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, value);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace teskar::api::end_of_shift
