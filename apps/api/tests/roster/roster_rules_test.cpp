// The derived roster state of a shift at set moments, clock texts and day bounds.
#include <gtest/gtest.h>

#include "app/errors.hpp"
#include "app/services/roster/shift_checks.hpp"
#include "app/services/roster/shift_copy.hpp"
#include "app/services/roster/shift_state.hpp"

namespace teskar::test {
namespace {

using namespace api;
using namespace api::roster;

// Dereferences the parse result unchecked, so the text has to be a valid time.
DateTime at(const char* text) { return *parse_datetime(text); }

// Every case uses this one shift, from 08:00 to 16:00, and varies only its status. The moments and
// minutes in the tables are worked out from these times.
Shift shift_in(const std::string& status) {
    return Shift{.shift_id = "SHF-1",
                 .start_at = at("2026-03-02 08:00:00"),
                 .end_at = at("2026-03-02 16:00:00"),
                 .username = "amy",
                 .site = "North Gate",
                 .status = status};
}

// One row of the table: the label shown on failure, the status, moment and grace in minutes to
// feed in, and the four results expected from roster_state.
struct StateCase {
    const char* what;
    const char* status;
    const char* moment;
    int grace;
    const char* state;
    bool late;
    bool active;
    long long minutes_to_start;
};

// Lateness is open at both ends: it begins after start plus grace, so 08:10:00 is not late and
// 08:10:01 is, and it is gone at 16:00:00. Being active includes both the start and the end, but
// only for Scheduled, Confirmed and Checked In. "On Duty" replaces "Checked In" just while the
// shift is running.
TEST(RosterState, LatenessDutyAndMinutesToStartAtSetMoments) {
    // Minutes to the start turn negative once it has passed and are rounded to the nearest whole,
    // with halves going to the even number: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2 and -1.5 gives
    // -2. Rounding halves away from zero would give 3 for 2.5, and truncation would give 1 for
    // 1.5. At 15:59:59 the shift began 479.98 minutes ago, hence -480.
    const std::vector<StateCase> cases{
        {"before the start", "Scheduled", "2026-03-02 07:00:00", 10, "Scheduled", false, false, 60},
        {"at the start", "Scheduled", "2026-03-02 08:00:00", 10, "Scheduled", false, true, 0},
        {"at the end of the grace", "Scheduled", "2026-03-02 08:10:00", 10, "Scheduled", false,
         true, -10},
        {"one second past the grace", "Scheduled", "2026-03-02 08:10:01", 10,
         "Late / not checked in", true, true, -10},
        {"confirmed and late", "Confirmed", "2026-03-02 15:59:59", 10, "Late / not checked in",
         true, true, -480},
        {"at the end no longer late", "Scheduled", "2026-03-02 16:00:00", 10, "Scheduled", false,
         true, -480},
        {"after the end", "Confirmed", "2026-03-02 16:00:01", 10, "Confirmed", false, false, -480},
        {"no grace", "Scheduled", "2026-03-02 08:00:01", 0, "Late / not checked in", true, true, 0},
        {"checked in while running", "Checked In", "2026-03-02 12:00:00", 10, "On Duty", false,
         true, -240},
        {"checked in at the end", "Checked In", "2026-03-02 16:00:00", 10, "On Duty", false, true,
         -480},
        {"checked in past the end", "Checked In", "2026-03-02 16:00:01", 10, "Checked In", false,
         false, -480},
        {"checked in early", "Checked In", "2026-03-02 07:30:00", 10, "Checked In", false, false,
         30},
        {"completed while running", "Completed", "2026-03-02 12:00:00", 10, "Completed", false,
         false, -240},
        {"call-off while running", "Call-Off", "2026-03-02 12:00:00", 10, "Call-Off", false, false,
         -240},
        {"half a minute away", "Scheduled", "2026-03-02 07:59:30", 10, "Scheduled", false, false,
         0},
        {"a minute and a half away", "Scheduled", "2026-03-02 07:58:30", 10, "Scheduled", false,
         false, 2},
        {"two and a half minutes away", "Scheduled", "2026-03-02 07:57:30", 10, "Scheduled", false,
         false, 2},
        {"half a minute in", "Scheduled", "2026-03-02 08:00:30", 10, "Scheduled", false, true, 0},
        {"a minute and a half in", "Scheduled", "2026-03-02 08:01:30", 10, "Scheduled", false, true,
         -2},
    };
    for (const StateCase& c : cases) {
        // Adds the row's label to any failure below, since all rows share the same assertions.
        SCOPED_TRACE(c.what);
        const RosterState state = roster_state(shift_in(c.status), at(c.moment), c.grace);
        EXPECT_EQ(state.roster_state, c.state);
        EXPECT_EQ(state.is_late, c.late);
        EXPECT_EQ(state.is_active_now, c.active);
        EXPECT_EQ(state.minutes_to_start, c.minutes_to_start);
    }
    // The grace defaults to 10 minutes.
    EXPECT_FALSE(roster_state(shift_in("Scheduled"), at("2026-03-02 08:10:00")).is_late);
    EXPECT_TRUE(roster_state(shift_in("Scheduled"), at("2026-03-02 08:10:01")).is_late);
}

// Confirming is offered only from Scheduled, checking in and calling off from Scheduled or
// Confirmed, and checking out only from Checked In. The other four statuses offer nothing.
TEST(RosterState, ActionFlagsFollowTheStatusOnly) {
    struct Flags {
        const char* status;
        bool confirm, check_in, check_out, call_off;
    };
    const std::vector<Flags> table{
        {"Scheduled", true, true, false, true},    {"Confirmed", false, true, false, true},
        {"Checked In", false, false, true, false}, {"Completed", false, false, false, false},
        {"Call-Off", false, false, false, false},  {"No Show", false, false, false, false},
        {"Cancelled", false, false, false, false},
    };
    for (const Flags& f : table) {
        SCOPED_TRACE(f.status);
        // At 12:00 the Scheduled shift is long past its grace, so the table also shows that being
        // late takes no action away.
        const RosterState state = roster_state(shift_in(f.status), at("2026-03-02 12:00:00"));
        EXPECT_EQ(state.can_confirm, f.confirm);
        EXPECT_EQ(state.can_check_in, f.check_in);
        EXPECT_EQ(state.can_check_out, f.check_out);
        EXPECT_EQ(state.can_call_off, f.call_off);
    }
}

TEST(RosterClock, TwentyFourHourTextsAreTrimmedButNotPadded) {
    // Blanks around the text are removed, but a single digit stays as typed: "8:05" does not
    // become "08:05".
    const std::vector<std::pair<std::string, std::string>> accepted{
        {"8:05", "8:05"}, {" 08:00 ", "08:00"}, {"23:59", "23:59"},
        {"0:0", "0:0"},   {"12:5", "12:5"},
    };
    for (const auto& [text, kept] : accepted)
        EXPECT_EQ(validate_clock(text, "Default start"), kept);

    // The refused texts cover hours and minutes out of range, parts with three digits, a missing
    // colon, seconds, blank input, a missing part, a sign, a blank inside and letters. The last
    // one uses a non-ASCII digit, so a check that takes any Unicode digit would wrongly accept it.
    for (const std::string text :
         {"24:00", "12:60", "123:00", "12:000", "1200", "12:00:00", "", "  ", "ab:cd", "12:", ":30",
          "+1:00", "1 2:00", "12:3a", "٣:00"}) {
        SCOPED_TRACE(text);
        try {
            validate_clock(text, "Default end");
            // Reached only if the call did not throw. An exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const DomainError& error) {
            EXPECT_EQ(error.kind(), Refusal::Invalid);
            // The second argument of validate_clock opens the message, so the user sees which
            // field is wrong.
            EXPECT_EQ(error.detail(), "Default end must use 24-hour HH:MM format");
        }
    }
}

TEST(RosterDays, DayBoundsAreUtcMidnights) {
    using namespace std::chrono;
    // The end is the next day's midnight, not the last second of the day.
    const DayBounds day = day_bounds(2026y / March / 2d);
    EXPECT_EQ(day.start, at("2026-03-02 00:00:00"));
    EXPECT_EQ(day.end, at("2026-03-03 00:00:00"));
    // The next day has to carry over into a new month and year.
    const DayBounds last = day_bounds(2026y / December / 31d);
    EXPECT_EQ(last.start, at("2026-12-31 00:00:00"));
    EXPECT_EQ(last.end, at("2027-01-01 00:00:00"));
    // 2028 is a leap year, so the day after February 28 is the 29th and not March 1.
    EXPECT_EQ(day_bounds(2028y / February / 28d).end, at("2028-02-29 00:00:00"));
}

}  // namespace
}  // namespace teskar::test
