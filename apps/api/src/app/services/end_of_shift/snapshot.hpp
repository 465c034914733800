#pragma once

#include <string_view>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/services/end_of_shift/end_of_shift_vocabulary.hpp"

// What an end-of-shift summary freezes of its window: the dispatch orders and roster
// shifts as they stand now, and fourteen counters. Windows are UTC instants.
namespace teskar::api::end_of_shift {

struct Snapshot {
    Json orders = Json::array();    // dispatch snapshot rows, oldest order first
    Json roster = Json::array();    // roster snapshot rows, earliest start first
    Json metrics = Json::object();  // the fourteen metrics in their order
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
