#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/datetime.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/emergency_event.hpp"
#include "app/models/report.hpp"
#include "app/models/roster.hpp"
#include "app/services/gps/location_view.hpp"
#include "app/services/people_time.hpp"
#include "app/services/roster/coverage.hpp"

// One entry of the operations inbox per source row: its severity, texts and link into
// the web interface.
namespace teskar::api::operations {

inline constexpr std::string_view kCritical = "critical";
inline constexpr std::string_view kWarning = "warning";
inline constexpr std::string_view kInfo = "info";

struct InboxItem {
    std::string kind{};
    std::string severity{};
    std::string title{};
    std::string description{};
    std::string entity_id{};
    std::string route = "/";
    std::optional<DateTime> occurred_at{};
    std::string status{};
    std::string site{};
};

// 0 for critical, 1 for warning, 2 for info: the order items are sorted in.
int severity_rank(std::string_view severity);

// By severity, then newest first with timeless items last; ties keep their order.
void sort_items(std::vector<InboxItem>& items);

// A New or escalated order (by its stored level).
InboxItem dispatch_item(const DispatchOrder& order);

// A report whose follow-up is due: `overdue` (critical) or not (by risk).
InboxItem report_item(const Report& report, bool overdue);

// What decides a shift's roster item besides the shift.
struct RosterItemRules {
    DateTime now{};
    DateTime horizon{};                     // now plus upcoming_confirmation_hours
    int grace_minutes = 10;                 // late_grace_minutes
    bool confirmation_requests = false;     // only staff are asked to confirm
    DisplayZone zone = DisplayZone::utc();  // the caller's: shift times are UTC
};

// The first that applies of: exception (No Show, Call-Off), late arrival, confirmation
// request; none otherwise.
std::optional<InboxItem> roster_item(const Shift& shift, const RosterItemRules& rules);

// A post with vacant positions at `now`.
InboxItem vacant_post_item(const roster::CoverageRow& row, DateTime now);

// An open emergency.
InboxItem sos_item(const EmergencyEvent& emergency);

// True for a location whose state needs attention or that lies outside its geofence.
bool is_gps_alert(const gps::LocationView& view);
// The item of such a location.
InboxItem gps_item(const gps::LocationView& view);

}  // namespace teskar::api::operations
