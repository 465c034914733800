// What an end-of-shift summary freezes of its window, on SQLite and PostgreSQL: which
// orders and shifts are taken, the snapshot rows as stored, and the fourteen metrics.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/errors.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/roster.hpp"
#include "app/services/end_of_shift/snapshot.hpp"
#include "app/services/end_of_shift/snapshot_json.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"

namespace teskar::test {
namespace {

using namespace api;
using end_of_shift::build_snapshot;

// A snapshot as a submitted report stores it.
struct Frozen {
    // Kept as JSON so that the tests compare key names, key order and number forms. The members
    // are filled by position in snapshot(), so their order matters.
    Json orders, roster, metrics;
};

// The parsed value is dereferenced unchecked, so the text must be a valid date and time.
DateTime at(const char* text) { return *parse_datetime(text); }
// A null pointer becomes an empty optional, which lets a case table leave a time unset.
std::optional<DateTime> maybe(const char* text) {
    return text ? std::optional<DateTime>(at(text)) : std::nullopt;
}

// The window of most cases: one day shift.
constexpr const char* kStart = "2026-03-02T08:00:00Z";
constexpr const char* kEnd = "2026-03-02T16:00:00Z";

// The id doubles as the description of the case, so a failed comparison of ids names the cases
// that differ. The times default to null, so a row for an open order can stop after its status.
struct OrderCase {
    const char* id;
    const char* created;
    const char* status;
    const char* completed = nullptr;
    const char* cancelled = nullptr;
    bool selected = true;
};

// As with the orders, the id describes the case. A row without a check-in time stands for a shift
// nobody checked in to, whatever its status says.
struct ShiftCase {
    const char* id;
    const char* start;
    const char* end;
    const char* status = "Scheduled";
    const char* check_in = nullptr;
    bool selected = true;
};

// Keeps the order of the rows, so comparing the result also checks the sorting. at() throws when a
// row lacks the key.
std::vector<std::string> ids_of(const Json& rows, const char* key) {
    std::vector<std::string> ids;
    for (const Json& row : rows) ids.push_back(row.at(key).get<std::string>());
    return ids;
}

// Returns the keys in the order in which the object iterates, so a caller can check their sequence
// and not just their presence.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// Each helper opens its own session on the test database: the add functions commit their row, and
// snapshot() then reads what is stored. Rows must therefore be added before the snapshot is taken.
class EndOfShiftSnapshot : public BackendDatabaseTest<Schema::AllTables> {
  protected:
    db::Session session() { return db::Session(database_->engine()); }

    // Fills only the fields left empty, so a test names just the values it checks. The order is
    // taken by value, so the caller's object stays unchanged. Without the commit, the separate
    // session in snapshot() would not see the row.
    void add_order(DispatchOrder order) {
        db::Session s = session();
        if (order.title.empty()) order.title = "Gate alarm";
        if (order.site.empty()) order.site = "North Gate";
        if (order.assigned_to.empty()) order.assigned_to = "amy";
        if (order.created_by.empty()) order.created_by = "dan";
        s.add(order);
        s.commit();
    }
    // Turns a table row into an order and passes it to the overload above, which supplies title,
    // site and names.
    void add_order(const OrderCase& c) {
        add_order({.dispatch_id = c.id,
                   .created_at = at(c.created),
                   .status = c.status,
                   .completed_at = maybe(c.completed),
                   .cancelled_at = maybe(c.cancelled)});
    }
    // Works like add_order: an empty username or site gets a default, and the commit makes the
    // shift visible to later sessions.
    void add_shift(Shift shift) {
        db::Session s = session();
        if (shift.username.empty()) shift.username = "amy";
        if (shift.site.empty()) shift.site = "North Gate";
        s.add(shift);
        s.commit();
    }
    void add_shift(const ShiftCase& c) {
        add_shift({.shift_id = c.id,
                   .start_at = at(c.start),
                   .end_at = at(c.end),
                   .status = c.status,
                   .check_in_at = maybe(c.check_in)});
    }

    // Builds the snapshot in a read transaction and converts its three parts to JSON. The default
    // dispatcher and the empty site narrow nothing. A refused window leaves as a DomainError,
    // which the window test catches.
    Frozen snapshot(const char* start = kStart, const char* end = kEnd,
                    std::string_view dispatcher = "All dispatchers", std::string_view site = "") {
        db::Session s(database_->engine(), db::TransactionMode::Read);
        const end_of_shift::Snapshot built =
            build_snapshot(s, at(start), at(end), dispatcher, site);
        return {end_of_shift::rows_json(built.orders), end_of_shift::rows_json(built.roster),
                end_of_shift::metrics_json(built.metrics)};
    }
};

// An order is taken when it was created no later than the window's end and was not completed or
// cancelled before its start. Both limits are inclusive: created at 16:00:00 is in and at 16:00:01
// is out; completed at 08:00:00 is in and at 07:59:59 is out.
TEST_P(EndOfShiftSnapshot, TakesTheOrdersOfTheWindowAndEveryOpenOrderThatExistedByItsEnd) {
    const std::vector<OrderCase> cases = {
        {"carried over, still on scene", "2026-03-01T22:00:00Z", "On Scene"},
        {"created in the window, completed in it", "2026-03-02T09:00:00Z", "Completed",
         "2026-03-02T10:00:00Z"},
        {"completed before the window", "2026-03-01T20:00:00Z", "Completed", "2026-03-02T07:59:59Z",
         nullptr, false},
        {"completed after the window's end", "2026-03-01T21:00:00Z", "Completed",
         "2026-03-03T01:00:00Z"},
        {"completed as the window starts", "2026-03-01T21:30:00Z", "Completed",
         "2026-03-02T08:00:00Z"},
        {"cancelled before the window", "2026-03-01T19:00:00Z", "Cancelled", nullptr,
         "2026-03-02T06:00:00Z", false},
        {"cancelled in the window", "2026-03-01T23:00:00Z", "Cancelled", nullptr,
         "2026-03-02T12:00:00Z"},
        {"created after the window's end, still new", "2026-03-02T16:00:01Z", "New", nullptr,
         nullptr, false},
        {"created as the window ends", "2026-03-02T16:00:00Z", "New"},
        {"created in the window, already cancelled", "2026-03-02T08:00:00Z", "Cancelled", nullptr,
         "2026-03-02T08:01:00Z"},
    };
    // The rows are added in a different order from the one expected below, so insertion order
    // cannot pass for sorting by creation time.
    for (const OrderCase& c : cases) add_order(c);

    const Frozen found = snapshot();
    std::vector<std::string> expected;
    // Oldest first: 21:00, 21:30 and 22:00 of the day before.
    for (const char* id : {"completed after the window's end", "completed as the window starts",
                           "carried over, still on scene", "cancelled in the window",
                           "created in the window, already cancelled",
                           "created in the window, completed in it", "created as the window ends"})
        expected.push_back(id);
    EXPECT_EQ(ids_of(found.orders, "dispatch_id"), expected);
    // Seven of the ten cases are taken, and the next three counts divide them up: 3 completed, 2
    // cancelled and 2 still open.
    EXPECT_EQ(found.metrics["order_count"], 7);
    // Counts by status, not by when the work ended: the order completed at 01:00 the next day is
    // included, although the window closed at 16:00.
    EXPECT_EQ(found.metrics["completed"], 3);
    EXPECT_EQ(found.metrics["cancelled"], 2);
    // The order on scene since the day before and the new one created exactly at 16:00:00.
    EXPECT_EQ(found.metrics["active_carryover"], 2);
}

// A shift is taken when it starts before the window's end and ends after its start. Here, unlike
// for orders, touching is not enough: ending at 08:00:00 is out and at 08:00:01 is in; starting at
// 16:00:00 is out and at 15:59:59 is in.
TEST_P(EndOfShiftSnapshot, TakesShiftsThatOverlapTheWindowStrictlyOfAnyStatus) {
    const std::vector<ShiftCase> cases = {
        {"began before, still running", "2026-03-02T04:00:00Z", "2026-03-02T12:00:00Z",
         "Checked In", "2026-03-02T03:55:00Z"},
        {"ends as the window starts", "2026-03-02T00:00:00Z", "2026-03-02T08:00:00Z", "Completed",
         "2026-03-01T23:58:00Z", false},
        {"starts as the window ends", "2026-03-02T16:00:00Z", "2026-03-03T00:00:00Z", "Scheduled",
         nullptr, false},
        {"checked in, later called off", "2026-03-02T08:00:00Z", "2026-03-02T16:00:00Z", "Call-Off",
         "2026-03-02T07:50:00Z"},
        {"no show", "2026-03-02T10:00:00Z", "2026-03-02T14:00:00Z", "No Show"},
        {"cancelled", "2026-03-02T15:59:59Z", "2026-03-02T20:00:00Z", "Cancelled"},
        {"completed", "2026-03-02T06:00:00Z", "2026-03-02T08:00:01Z", "Completed",
         "2026-03-02T06:00:00Z"},
        {"the next day", "2026-03-03T08:00:00Z", "2026-03-03T16:00:00Z", "Confirmed", nullptr,
         false},
    };
    for (const ShiftCase& c : cases) add_shift(c);

    const Frozen found = snapshot();
    // Sorted by start: 04:00, 06:00, 08:00, 10:00 and 15:59:59.
    EXPECT_EQ(ids_of(found.roster, "shift_id"),
              (std::vector<std::string>{"began before, still running", "completed",
                                        "checked in, later called off", "no show", "cancelled"}));
    const Json& m = found.metrics;
    // The called-off, no-show and cancelled shifts count as assignments too.
    EXPECT_EQ(m["roster_assignments"], 5);
    // Follows the check-in time, not the status. Only one of the taken shifts has the status
    // Checked In, but the called-off and the completed one also carry a check-in time, which makes
    // three.
    EXPECT_EQ(m["roster_checked_in"], 3);
    // Two cases have the status Completed, but the one that ends at 08:00:00 lies outside the
    // window.
    EXPECT_EQ(m["roster_completed"], 1);
    EXPECT_EQ(m["roster_call_offs"], 1);
    EXPECT_EQ(m["roster_no_shows"], 1);
    EXPECT_EQ(m["roster_cancelled"], 1);
}

// The dispatcher is matched against an order's created_by and has no effect on shifts, while the
// site applies to both.
TEST_P(EndOfShiftSnapshot, ANamedDispatcherNarrowsTheOrdersAndASiteNarrowsBoth) {
    add_order({.dispatch_id = "DSP-DAN-NORTH",
               .created_at = at("2026-03-02T09:00:00Z"),
               .site = "North Gate",
               .created_by = "dan"});
    add_order({.dispatch_id = "DSP-DAN-SOUTH",
               .created_at = at("2026-03-02T09:01:00Z"),
               .site = "South Yard",
               .created_by = "dan"});
    add_order({.dispatch_id = "DSP-EVE-NORTH",
               .created_at = at("2026-03-02T09:02:00Z"),
               .site = "North Gate",
               .created_by = "eve"});
    // The two shifts belong to dan and amy. If the dispatcher also narrowed the roster, the rows
    // for dan, eve and nobody would lose shifts they are expected to keep.
    add_shift({.shift_id = "SHF-NORTH",
               .start_at = at(kStart),
               .end_at = at(kEnd),
               .username = "dan",
               .site = "North Gate"});
    add_shift({.shift_id = "SHF-SOUTH",
               .start_at = at(kStart),
               .end_at = at(kEnd),
               .username = "amy",
               .site = "South Yard"});

    struct Case {
        std::string dispatcher, site;
        std::vector<std::string> orders, shifts;
    };
    const std::vector<std::string> all_orders{"DSP-DAN-NORTH", "DSP-DAN-SOUTH", "DSP-EVE-NORTH"};
    const std::vector<std::string> all_shifts{"SHF-NORTH", "SHF-SOUTH"};
    // An empty text and the two "All" texts mean no narrowing. Other values must match exactly:
    // "nobody" gives no orders, and "north gate" in lower case finds neither orders nor shifts.
    const std::vector<Case> cases = {
        {"All dispatchers", "", all_orders, all_shifts},
        {"All dispatchers", "All sites", all_orders, all_shifts},
        {"", "", all_orders, all_shifts},
        {"dan", "", {"DSP-DAN-NORTH", "DSP-DAN-SOUTH"}, all_shifts},
        {"eve", "All sites", {"DSP-EVE-NORTH"}, all_shifts},
        {"nobody", "", {}, all_shifts},
        {"All dispatchers", "North Gate", {"DSP-DAN-NORTH", "DSP-EVE-NORTH"}, {"SHF-NORTH"}},
        {"dan", "South Yard", {"DSP-DAN-SOUTH"}, {"SHF-SOUTH"}},
        {"All dispatchers", "north gate", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dispatcher + " / " + c.site);
        const Frozen found = snapshot(kStart, kEnd, c.dispatcher, c.site);
        EXPECT_EQ(ids_of(found.orders, "dispatch_id"), c.orders);
        EXPECT_EQ(ids_of(found.roster, "shift_id"), c.shifts);
    }
}

// The length must be more than zero and at most seven days, to the microsecond: one microsecond is
// accepted, and one microsecond over seven days is refused.
TEST_P(EndOfShiftSnapshot, RefusesWindowsThatEndFirstOrSpanMoreThanSevenDays) {
    struct Case {
        const char* start;
        const char* end;
        const char* refusal;  // nullptr: accepted
    };
    const char* const backwards = "Shift end must occur after shift start.";
    const char* const too_long = "One end-of-shift record cannot cover more than seven days.";
    // The window that ends 19 days before it starts must be refused as backwards, not as too long,
    // so the sign of the difference counts before its size.
    const std::vector<Case> cases = {
        {"2026-03-01T00:00:00Z", "2026-03-08T00:00:00Z", nullptr},  // 604,800 s
        {"2026-03-01T00:00:00Z", "2026-03-08T00:00:01Z", too_long},
        {"2026-03-01T00:00:00Z", "2026-03-08T00:00:00.000001Z", too_long},
        {"2026-03-01T00:00:00Z", "2026-03-01T00:00:00Z", backwards},
        {"2026-03-02T00:00:00Z", "2026-03-01T00:00:00Z", backwards},
        {"2026-03-20T00:00:00Z", "2026-03-01T00:00:00Z", backwards},
        {"2026-03-01T00:00:00Z", "2026-03-01T00:00:00.000001Z", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " to " + c.end);
        if (!c.refusal) {
            EXPECT_NO_THROW(snapshot(c.start, c.end));
            continue;
        }
        // Catches the error by hand because its kind and its detail are both checked. ADD_FAILURE
        // is reached only when no error was thrown.
        try {
            snapshot(c.start, c.end);
            ADD_FAILURE() << "accepted";
        } catch (const DomainError& error) {
            EXPECT_EQ(error.kind(), Refusal::Invalid);
            EXPECT_EQ(error.detail(), c.refusal);
        }
    }
    // The longest accepted window also gives the longest duration: 7 × 24 = 168 hours.
    EXPECT_EQ(
        snapshot("2026-03-01T00:00:00Z", "2026-03-08T00:00:00Z").metrics["shift_duration_hours"],
        168.0);
}

TEST_P(EndOfShiftSnapshot, CountsPrioritiesStoredLevelsAndTheMeanTimeToAcknowledge) {
    // 2.04 minutes reads 2.0, 3.0 stays 3.0: the mean of the rounded values is 2.5.
    add_order({.dispatch_id = "DSP-1",
               .created_at = at("2026-03-02T09:00:00Z"),
               .priority = "Urgent",
               .status = "Acknowledged",
               .acknowledged_at = at("2026-03-02T09:02:02.400Z"),
               .escalation_level = "Watch"});
    add_order({.dispatch_id = "DSP-2",
               .created_at = at("2026-03-02T10:00:00Z"),
               .priority = "Emergency",
               .status = "Completed",
               .acknowledged_at = at("2026-03-02T10:03:00Z"),
               .completed_at = at("2026-03-02T10:30:00Z"),
               .escalation_level = "Critical"});
    // This order and the next have no acknowledgement time and must stay out of the mean: (2.0 +
    // 3.0) / 2 is 2.5, whereas dividing by all four orders would give 1.25.
    add_order({.dispatch_id = "DSP-3",
               .created_at = at("2026-03-02T11:00:00Z"),
               .priority = "Priority",
               .status = "New",
               .escalation_level = "Overdue"});
    // The level "None" is a stored text, not a missing value, and must not count as an escalation.
    add_order({.dispatch_id = "DSP-4",
               .created_at = at("2026-03-02T12:00:00Z"),
               .priority = "Routine",
               .status = "Cancelled",
               .cancelled_at = at("2026-03-02T12:05:00Z"),
               .escalation_level = "None"});

    // 8 h 20 min: 8.333… hours to two decimals.
    const Frozen found = snapshot(kStart, "2026-03-02T16:20:00Z");
    // Comparing the dumped text fixes key order and number forms as well as values. Urgent and
    // Emergency give urgent_emergency 2, while Priority and Routine do not count. Watch, Critical
    // and Overdue give three escalation events. The Acknowledged and the New order make the
    // carryover of 2.
    EXPECT_EQ(found.metrics.dump(),
              R"({"order_count":4,"completed":1,"cancelled":1,"active_carryover":2,)"
              R"("urgent_emergency":2,"escalation_events":3,"average_acknowledgement_minutes":2.5,)"
              R"("roster_assignments":0,"roster_checked_in":0,"roster_completed":0,)"
              R"("roster_call_offs":0,"roster_no_shows":0,"roster_cancelled":0,)"
              R"("shift_duration_hours":8.33})");
}

// With nothing to average, the metric must be null rather than 0, which would read as immediate
// acknowledgement. at() throws on a missing key, so the key itself has to be there.
TEST_P(EndOfShiftSnapshot, WithoutAcknowledgedOrdersTheMeanIsNull) {
    add_order({.dispatch_id = "DSP-OPEN", .created_at = at("2026-03-02T09:00:00Z")});
    EXPECT_TRUE(snapshot().metrics.at("average_acknowledgement_minutes").is_null());
    // In this window a week later, the order from 2 March could only appear as carried over, and
    // the mean must still be null.
    EXPECT_TRUE(snapshot("2026-03-09T00:00:00Z", "2026-03-09T01:00:00Z")
                    .metrics.at("average_acknowledgement_minutes")
                    .is_null());
}

// Fills nearly all the fields so that the stored rows can be compared in full. The instructions
// and the shift's note read "not frozen" because they must not appear in the snapshot.
TEST_P(EndOfShiftSnapshot, SnapshotRowsCarryTheirKeysInOrderWithUtcTexts) {
    add_order({.dispatch_id = "DSP-FULL",
               .created_at = at("2026-03-02T09:05:09.123456Z"),
               .priority = "Priority",
               .site = "North Gate",
               .location_area = "Dock 4",
               .title = "Open door",
               .instructions = "not frozen",
               .assigned_to = "amy",
               .created_by = "dan",
               .status = "On Scene",
               .acknowledged_at = at("2026-03-02T09:06:00Z"),
               .en_route_at = at("2026-03-02T09:07:00Z"),
               .on_scene_at = at("2026-03-02T09:10:00Z"),
               .linked_report_id = "RPT-1",
               .response_note = "On it",
               .escalation_level = "Watch"});
    add_shift({.shift_id = "SHF-FULL",
               .start_at = at("2026-03-02T08:00:00Z"),
               .end_at = at("2026-03-02T16:00:00Z"),
               .username = "amy",
               .site = "North Gate",
               .post_id = "POST-1",
               .post_name = "Main Gate",
               .shift_role = "Security Officer",
               .status = "Checked In",
               .confirmation_at = at("2026-03-01T12:00:00Z"),
               .check_in_at = at("2026-03-02T07:58:30.5Z"),
               .note = "not frozen",
               .replacement_for = "ivy",
               .call_off_reason = ""});

    const Frozen found = snapshot();
    // Fatal, because the next check reads the first row.
    ASSERT_EQ(found.orders.size(), 1u);
    // Fractions of a second are written with six digits and left out when zero: 09:05:09.123456
    // keeps its fraction and 09:06:00 has none. Times never set appear as null instead of being
    // dropped.
    EXPECT_EQ(found.orders[0].dump(),
              R"({"dispatch_id":"DSP-FULL","created_at":"2026-03-02T09:05:09.123456Z",)"
              R"("priority":"Priority","site":"North Gate","location_area":"Dock 4",)"
              R"("title":"Open door","assigned_to":"amy","created_by":"dan","status":"On Scene",)"
              R"("acknowledged_at":"2026-03-02T09:06:00Z","en_route_at":"2026-03-02T09:07:00Z",)"
              R"("on_scene_at":"2026-03-02T09:10:00Z","completed_at":null,"cancelled_at":null,)"
              R"("escalation_level":"Watch","linked_report_id":"RPT-1","response_note":"On it"})");
    ASSERT_EQ(found.roster.size(), 1u);
    // The half second in 07:58:30.5 becomes .500000. The empty call_off_reason stays an empty
    // text, while the unset check_out_at is null.
    EXPECT_EQ(found.roster[0].dump(),
              R"({"shift_id":"SHF-FULL","start_at":"2026-03-02T08:00:00Z",)"
              R"("end_at":"2026-03-02T16:00:00Z","username":"amy","site":"North Gate",)"
              R"("post_id":"POST-1","post_name":"Main Gate","shift_role":"Security Officer",)"
              R"("status":"Checked In","confirmation_at":"2026-03-01T12:00:00Z",)"
              R"("check_in_at":"2026-03-02T07:58:30.500000Z","check_out_at":null,)"
              R"("call_off_reason":"","replacement_for":"ivy"})");
    // Checks the sequence of the keys too, so moving a metric fails here even when its value is
    // right.
    EXPECT_EQ(keys_of(found.metrics),
              (std::vector<std::string>{
                  "order_count", "completed", "cancelled", "active_carryover", "urgent_emergency",
                  "escalation_events", "average_acknowledgement_minutes", "roster_assignments",
                  "roster_checked_in", "roster_completed", "roster_call_offs", "roster_no_shows",
                  "roster_cancelled", "shift_duration_hours"}));
}

// Orders created at the same moment are sorted by dispatch_id, which makes the result the same on
// both databases. They are added as C, A, B so that insertion order would show.
TEST_P(EndOfShiftSnapshot, OrdersOfOneMomentKeepOneOrder) {
    for (const char* id : {"DSP-C", "DSP-A", "DSP-B"})
        add_order({.dispatch_id = id, .created_at = at("2026-03-02T09:00:00Z")});
    // Added last but one microsecond older than the others, so it comes first.
    add_order({.dispatch_id = "DSP-0", .created_at = at("2026-03-02T08:59:59.999999Z")});
    EXPECT_EQ(ids_of(snapshot().orders, "dispatch_id"),
              (std::vector<std::string>{"DSP-0", "DSP-A", "DSP-B", "DSP-C"}));
}

// The TEST_P cases above need this instantiation to run. The rounding test below uses no database
// and is a plain TEST.
TESKAR_ON_BOTH_BACKENDS(Backends, EndOfShiftSnapshot);

// 2.25, 2.5, 3.5 and 8.125 are exact in binary and so are true ties, which go to the even digit:
// 2.2, 2, 4 and 8.12. Values such as 2.35 and 8.335 have no exact binary form and round by the
// side on which they are stored, here upwards to 2.4 and 8.34.
TEST(EndOfShiftRounding, RoundsTheExactBinaryValueWithTiesToEven) {
    struct Case {
        double value;
        int decimals;
        double rounded;
    };
    const std::vector<Case> cases = {
        {2.04, 1, 2.0},   {2.05, 1, 2.0},  // 2.05 is stored a little below 2.05
        {2.25, 1, 2.2},   {2.35, 1, 2.4},   {2.5, 0, 2.0},        {3.5, 0, 4.0},   {-2.25, 1, -2.2},
        {8.335, 2, 8.34}, {8.125, 2, 8.12}, {1.0 / 3.0, 2, 0.33}, {7.999, 2, 8.0}, {0.0, 1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " to " + std::to_string(c.decimals));
        // An exact comparison of doubles: the result must be the very value that the literal in
        // the table stands for, with no tolerance.
        EXPECT_EQ(end_of_shift::round_to(c.value, c.decimals), c.rounded);
    }
}

}  // namespace
}  // namespace teskar::test
