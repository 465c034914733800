#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/models/roster.hpp"
#include "app/models/user.hpp"
#include "app/services/roster/roster_vocabulary.hpp"

namespace teskar::api::roster {

// What a shift shows at one moment besides its columns; never stored.
struct RosterState {
    std::string roster_state{};  // "Late / not checked in", "On Duty" or the status
    bool is_late = false;
    bool is_active_now = false;
    long long minutes_to_start = 0;  // negative once started
    bool can_confirm = false;
    bool can_check_in = false;
    bool can_check_out = false;
    bool can_call_off = false;
};

// The state at `moment`: active from start to end inclusive while the status is active;
// late when Scheduled or Confirmed strictly after start + grace and before the end;
// minutes to start rounded to the nearest whole number, halves to even.
RosterState roster_state(const Shift& shift, DateTime moment,
                         int grace_minutes = kDefaultLateGraceMinutes);

// The shift's columns in table order followed by the eight values of roster_state
// (the map behind ShiftOut), at `now` with the given grace.
Json shift_payload(const Shift& shift, DateTime now, int grace_minutes);
// The same with the stored `late_grace_minutes` (the settings row may be added).
Json shift_payload(db::Session& session, const Shift& shift, DateTime now);

// Filters of list_shifts; empty texts and absent times filter nothing.
struct ShiftFilter {
    std::string username{};  // ignored for staff, who see only their own shifts
    std::string site{};
    std::string status{};
    std::optional<DateTime> start{};  // keeps shifts ending at or after it
    std::optional<DateTime> end{};    // keeps shifts starting at or before it
};

// The shifts the filter keeps by start, site, post name and user name; a status that is
// not one of the seven words is refused 422 "Unsupported roster status: {status}".
std::vector<Shift> find_shifts(db::Session& session, const User& acting_user,
                               const ShiftFilter& filter);

// The shifts of find_shifts as read, each with its state at one moment (ShiftOut).
struct ShiftList {
    db::TableRows<Shift> rows;
    std::vector<RosterState> states;  // one per row, in order
};

// find_shifts at `now`, with the stored late grace.
ShiftList list_shifts(db::Session& session, const User& acting_user, const ShiftFilter& filter,
                      DateTime now);

}  // namespace teskar::api::roster
