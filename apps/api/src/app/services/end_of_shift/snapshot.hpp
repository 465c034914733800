#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/services/end_of_shift/end_of_shift_vocabulary.hpp"

// What an end-of-shift summary freezes of its window: the dispatch orders and roster
// shifts as they stand now, and fourteen counters. Windows are UTC instants.
namespace teskar::api::end_of_shift {

// The keys of the snapshot rows in their order; each is the column of that name of
// the order or the shift.
inline constexpr std::array<std::string_view, 17> kOrderKeys{
    "dispatch_id",   "created_at",      "priority",         "site",
    "location_area", "title",           "assigned_to",      "created_by",
    "status",        "acknowledged_at", "en_route_at",      "on_scene_at",
    "completed_at",  "cancelled_at",    "escalation_level", "linked_report_id",
    "response_note"};
inline constexpr std::array<std::string_view, 14> kShiftKeys{
    "shift_id",    "start_at",     "end_at",          "username",       "site",
    "post_id",     "post_name",    "shift_role",      "status",         "confirmation_at",
    "check_in_at", "check_out_at", "call_off_reason", "replacement_for"};

// Rows of one snapshot list. Every value is a text or null; date-times are already
// the API's UTC text (2026-03-02T14:05:09.123456Z).
struct SnapshotRows {
    std::span<const std::string_view> keys;
    std::vector<std::optional<std::string>> values;  // keys.size() per row, row after row

    std::size_t size() const { return values.size() / keys.size(); }
    const std::optional<std::string>& at(std::size_t row, std::size_t key) const {
        return values[row * keys.size() + key];
    }
};

// The fourteen metrics, declared in their order.
struct Metrics {
    std::int64_t order_count = 0;
    std::int64_t completed = 0;
    std::int64_t cancelled = 0;
    std::int64_t active_carryover = 0;
    std::int64_t urgent_emergency = 0;
    std::int64_t escalation_events = 0;
    std::optional<double> average_acknowledgement_minutes;  // none acknowledged: null
    std::int64_t roster_assignments = 0;
    std::int64_t roster_checked_in = 0;
    std::int64_t roster_completed = 0;
    std::int64_t roster_call_offs = 0;
    std::int64_t roster_no_shows = 0;
    std::int64_t roster_cancelled = 0;
    double shift_duration_hours = 0;
};

struct Snapshot {
    SnapshotRows orders{kOrderKeys, {}};  // oldest order first
    SnapshotRows roster{kShiftKeys, {}};  // earliest start first
    Metrics metrics;
};

// Refuses with invalid(kEndNotAfterStart) when `end` is not after `start`, then with
// invalid(kWindowTooLong) when the window is longer than seven days (exactly seven pass).
void check_window(const DateTime& start, const DateTime& end);

// check_window, then the orders created by `end` that were finished at or after `start`,
// are still active, or were created in the window; and the shifts overlapping the window
// strictly, of any status. `site_filter` (unless empty or "All sites") narrows both;
// `dispatcher` (unless empty or "All dispatchers") narrows the orders to those it created.
// Reads only; escalation levels are taken as stored.
Snapshot build_snapshot(db::Session& session, const DateTime& start, const DateTime& end,
                        std::string_view dispatcher = kAllDispatchers,
                        std::string_view site_filter = "");

// `value` rounded to `decimals` places as printf rounds: on the exact binary value, ties
// to even (2.25 gives 2.2, 2.04 gives 2.0).
double round_to(double value, int decimals);

}  // namespace teskar::api::end_of_shift
