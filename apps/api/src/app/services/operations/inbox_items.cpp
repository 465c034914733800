/*
 * Turns source rows into inbox items and puts those items in order. Each builder picks a severity,
 * composes the texts and sets the time that sort_items later compares, so the choice of
 * occurred_at also decides an item's place within its severity. The builders read only their
 * arguments and do no queries. Whether a row deserves an item is settled here for shifts and GPS
 * locations, and by the caller for the other kinds.
 */
#include "app/services/operations/inbox_items.hpp"

#include <algorithm>
#include <array>

#include "app/schemas/gps_words.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/gps/location_view.hpp"
#include "app/services/roster/roster_vocabulary.hpp"
#include "app/services/roster/shift_state.hpp"
#include "app/text.hpp"

namespace teskar::api::operations {
namespace {

constexpr std::string_view kDot = " · ";
constexpr std::string_view kDash = " — ";
constexpr const char* kStartFormat = "%Y-%m-%d %H:%M";
constexpr const char* kTimeFormat = "%H:%M";

// Being in this list is what makes a state an alert; is_gps_alert needs no change when one is
// added, but gps_item then rates it a warning.
constexpr std::array<std::string_view, 6> kGpsProblemStates{
    gps::kLost,        gps::kStale,      gps::kWaiting,
    gps::kUnavailable, gps::kNotSharing, gps::kPermissionDenied};

template <class Array>
bool contains(const Array& values, std::string_view value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

std::string joined(std::string_view first, std::string_view separator, std::string_view second) {
    std::string text(first);
    text += separator;
    text += second;
    return text;
}

// Replaces only an empty value; one made of blanks is kept.
std::string or_fallback(const std::string& value, std::string_view fallback) {
    return value.empty() ? std::string(fallback) : value;
}

std::string roster_route(const Shift& shift) { return "/roster?shift=" + shift.shift_id; }

// Shared by the roster items that stand for a shift: they link to that shift and are timed by its
// start. The status is passed in because a late item shows a derived state instead of the stored
// one.
InboxItem shift_item(const Shift& shift, std::string_view severity, std::string title,
                     std::string description, std::string status) {
    return {.kind = "roster",
            .severity = std::string(severity),
            .title = std::move(title),
            .description = std::move(description),
            .entity_id = shift.shift_id,
            .route = roster_route(shift),
            .occurred_at = shift.start_at,
            .status = std::move(status),
            .site = shift.site};
}

}  // namespace

// A severity that is none of the three words ranks with info instead of failing.
int severity_rank(std::string_view severity) {
    if (severity == kCritical) return 0;
    if (severity == kWarning) return 1;
    return 2;
}

void sort_items(std::vector<InboxItem>& items) {
    // Sorts positions, then moves each item once: an inbox has hundreds of items of
    // nine texts each.
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Stable, so items equal in severity and time stay in the order they were added. Critical
    // items at 09:00, at 10:00 and without time, plus a warning at 11:00, come out as 10:00,
    // 09:00, timeless, then the warning.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t left, std::size_t right) {
        const InboxItem& a = items[left];
        const InboxItem& b = items[right];
        const int rank_a = severity_rank(a.severity), rank_b = severity_rank(b.severity);
        if (rank_a != rank_b) return rank_a < rank_b;
        // The operands are swapped to put the later time first. When both items are timeless, the
        // next line is false in either direction, which makes them equal as a strict weak ordering
        // requires.
        if (a.occurred_at && b.occurred_at) return *b.occurred_at < *a.occurred_at;
        return a.occurred_at.has_value() && !b.occurred_at.has_value();
    });
    std::vector<InboxItem> sorted;
    sorted.reserve(items.size());
    // Moving starts only after the sort, whose comparisons read `items`. Each position occurs once
    // in `order`, so no item is moved from twice.
    for (const std::size_t i : order) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
}

InboxItem dispatch_item(const DispatchOrder& order) {
    const std::string& level = order.escalation_level;
    const bool escalated = contains(dispatch::kEscalatedLevels, level);
    std::string_view severity = kInfo;
    // Level and priority are weighed separately and the graver one wins: an Emergency order is
    // critical before any escalation, and a Critical level outranks a routine priority.
    if (level == dispatch::kLevelCritical || order.priority == "Emergency")
        severity = kCritical;
    else if (level == dispatch::kLevelWatch || level == dispatch::kLevelOverdue ||
             order.priority == "Urgent" || order.priority == "Priority")
        severity = kWarning;
    std::string description = "Assigned to " + order.assigned_to;
    if (escalated) description = joined(description, kDot, level);
    return {.kind = "dispatch",
            .severity = std::string(severity),
            .title = order.priority + " dispatch: " + order.title,
            .description = std::move(description),
            .entity_id = order.dispatch_id,
            .route = "/dispatch",
            .occurred_at = order.created_at,
            .status = order.status,
            .site = order.site};
}

InboxItem report_item(const Report& report, bool overdue) {
    std::string description = or_fallback(report.category, "Operational report");
    if (!trim(report.assigned_to).empty())
        description = joined(description, kDot, "Assigned to " + report.assigned_to);
    // Being overdue outweighs the risk. Otherwise risk 4 gives a warning and risk 3 only info.
    const std::string_view severity = overdue ? kCritical : report.risk >= 4 ? kWarning : kInfo;
    return {
        .kind = "report",
        .severity = std::string(severity),
        .title = (overdue ? "Overdue report follow-up: " : "Report follow-up: ") + report.report_id,
        .description = std::move(description),
        .entity_id = report.report_id,
        .route = "/reports/" + report.report_id,
        .occurred_at = overdue ? report.due_date : report.due_date.value_or(report.submitted_at),
        .status = report.status,
        .site = report.site};
}

std::optional<InboxItem> roster_item(const Shift& shift, const RosterItemRules& rules) {
    // Formatted only for a shift that has an item: most shifts of the window have none.
    const auto start = [&] { return format_for_people(shift.start_at, rules.zone, kStartFormat); };
    // Tested before lateness, so a No Show is reported once, as an exception, and not as a late
    // arrival too.
    if (shift.status == roster::kNoShow || shift.status == roster::kCallOff)
        return shift_item(shift, shift.status == roster::kNoShow ? kCritical : kWarning,
                          "Roster exception: " + joined(shift.username, kDash, shift.status),
                          joined(or_fallback(shift.post_name, "Unassigned post"), kDot, start()),
                          shift.status);
    // A shift still Scheduled is critical; a late one in another status is a warning. The item
    // carries the late state as its status, whatever the row stores.
    if (roster::roster_state(shift, rules.now, rules.grace_minutes).is_late)
        return shift_item(
            shift, shift.status == roster::kScheduled ? kCritical : kWarning,
            "Late arrival: " + shift.username,
            joined("Not checked in at " + or_fallback(shift.post_name, "assigned post"), kDot,
                   "scheduled " + format_for_people(shift.start_at, rules.zone, kTimeFormat)),
            std::string(roster::kLateState));
    // Both ends of the window count: with `now` 08:00 and a horizon of 20:00, shifts starting at
    // exactly 08:00 or 20:00 are asked about, one at 20:01 is not.
    if (rules.confirmation_requests && shift.status == roster::kScheduled &&
        rules.now <= shift.start_at && shift.start_at <= rules.horizon)
        return shift_item(
            shift, kInfo,
            "Shift confirmation required: " + or_fallback(shift.post_name, shift.site),
            joined(start(), kDot, shift.site), std::string(roster::kScheduled));
    return std::nullopt;
}

// A vacancy has no time of its own, so it takes `now` and sorts above earlier items of its
// severity. One vacancy with 2 of 3 people present reads "1 position(s) vacant · 2/3 checked in".
InboxItem vacant_post_item(const roster::CoverageRow& row, DateTime now) {
    return {
        .kind = "roster",
        .severity = std::string(row.critical_post ? kCritical : kWarning),
        .title = "Vacant post: " + joined(row.site, kDash, row.post_name),
        .description = joined(std::to_string(row.vacant_positions) + " position(s) vacant", kDot,
                              std::to_string(row.checked_in_now) + "/" +
                                  std::to_string(row.minimum_staff) + " checked in"),
        .entity_id = row.post_id,
        .route = "/roster?tab=coverage",
        .occurred_at = now,
        .status = "Vacant",
        .site = row.site};
}

InboxItem sos_item(const EmergencyEvent& emergency) {
    // The fallback is for the text only; the item's site stays empty when the emergency has none.
    std::string description =
        joined(emergency.status, kDot, or_fallback(emergency.site, "Location pending"));
    if (!emergency.current_dispatch_id.empty())
        description = joined(description, kDot, emergency.current_dispatch_id);
    return {.kind = "sos",
            .severity = std::string(kCritical),
            .title = "Emergency SOS: " + emergency.username,
            .description = std::move(description),
            .entity_id = emergency.sos_id,
            .route = "/sos",
            .occurred_at = emergency.created_at,
            .status = emergency.status,
            .site = emergency.site};
}

// Either reason is enough: a location in a healthy state still alerts when it lies outside its
// geofence.
bool is_gps_alert(const gps::LocationView& view) {
    return contains(kGpsProblemStates, view.tracking.state) || view.outside_geofence;
}

// The username doubles as the entity id. The description starts with the state and adds the
// boundary note and the device's error only where they apply.
InboxItem gps_item(const gps::LocationView& view) {
    const GPSLocation& location = view.location;
    const std::string& state = view.tracking.state;
    const bool outside = view.outside_geofence;
    std::string description = state;
    if (outside) description = joined(description, kDot, "Outside campus boundary");
    if (!location.error_message.empty())
        description = joined(description, kDot, location.error_message);
    return {.kind = "gps",
            .severity = std::string(state == gps::kLost || outside ? kCritical : kWarning),
            .title = "GPS attention: " + location.username,
            .description = std::move(description),
            .entity_id = location.username,
            .route = "/gps",
            .occurred_at = location.received_at,
            .status = state,
            .site = location.site};
}

}  // namespace teskar::api::operations
