// Post duty windows, coverage rows, the alert and day counters and the on-duty lookup,
// with real rows on SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include "app/services/roster/coverage.hpp"
#include "app/services/roster/duty_window.hpp"
#include "app/services/roster/on_duty.hpp"
#include "app/services/roster/roster_counters.hpp"
#include "app/services/roster/shift_checks.hpp"
#include "support/backend_fixtures.hpp"
#include "support/roster_fixture.hpp"

namespace teskar::test {
namespace {

using namespace api;
using namespace api::roster;
using db::Session;

// Sets just the name and role and stores nothing; the counters take the caller as a value, so the
// user needs no row of its own.
User user_named(const std::string& username, const std::string& role) {
    return User{.username = username, .role = role};
}

class RosterCoverage : public RosterStore {
  protected:
    // The default start and end are stored as given, without parsing, so a test can also store
    // texts that are not valid times.
    void add_post(const std::string& id, const std::string& site, const std::string& name,
                  const std::string& start, const std::string& end, int minimum_staff = 1,
                  bool active = true) {
        Session s = session();
        Post post{.post_id = id,
                  .site = site,
                  .post_name = name,
                  .minimum_staff = minimum_staff,
                  .default_start = start,
                  .default_end = end,
                  .active = active};
        s.add(post);
        s.commit();
    }
    // Loads the settings and changes two fields before writing them back, so the other settings
    // keep their values. The change is committed because the counters read through sessions of
    // their own.
    void set_settings(int grace, int upcoming_hours) {
        Session s = session();
        RosterSettings settings = get_settings(s, at("2026-03-01 00:00:00"));
        settings.late_grace_minutes = grace;
        settings.upcoming_confirmation_hours = upcoming_hours;
        s.update(settings);
        s.commit();
    }
    // The coverage as a read-only request sees it.
    std::vector<CoverageRow> coverage(const char* moment, const std::string& site = "") {
        Session s(database_->engine(), db::TransactionMode::Read);
        return coverage_snapshot(s, at(moment), site);
    }
    // ADD_FAILURE does not stop the test: with no matching row the caller goes on with a default
    // CoverageRow, and its own checks may then fail as well. The message naming the post is the
    // one to read first.
    CoverageRow row_of(const char* moment, const std::string& post_id) {
        for (CoverageRow& row : coverage(moment))
            if (row.post_id == post_id) return row;
        ADD_FAILURE() << "no coverage row for " << post_id;
        return {};
    }
    AlertCounters alerts(const User& user, const char* moment) {
        Session s(database_->engine(), db::TransactionMode::Read);
        return alert_summary(s, user, at(moment));
    }
    // An empty range means the UTC day that contains now. The range chooses which shifts are
    // counted, while now alone decides which of them are late.
    DaySummary summary(const User& user, const DayRange& range, const char* now) {
        Session s(database_->engine(), db::TransactionMode::Read);
        return day_summary(s, user, range, at(now));
    }
    std::optional<Shift> checked_in_shift(const std::string& username, const char* moment) {
        Session s = session();
        return current_checked_in_shift(s, username, at(moment));
    }
};

// One stored pair of clock texts seen at one moment, with the window that must be chosen and
// whether the moment lies inside it.
struct WindowCase {
    const char* what;
    const char* start;  // stored default start
    const char* end;    // stored default end
    const char* moment;
    const char* window_start;
    const char* window_end;
    bool active;
};

TEST(RosterWindow, DutyWindowsAroundAMoment) {
    // An end earlier than the start puts the end on the next day. At 03:00 a 22:00 to 06:00 post
    // is thus in the window that began yesterday; at 07:00 that window is still the one reported,
    // now inactive, and at 22:00 the next one takes over. Both bounds belong to the window, so it
    // is active at 06:00 sharp. Equal times make a full 24 hours, and a second before 07:00 still
    // belongs to yesterday's window.
    const std::vector<WindowCase> cases{
        {"overnight, in the morning", "22:00", "06:00", "2026-03-02 03:00:00",
         "2026-03-01 22:00:00", "2026-03-02 06:00:00", true},
        {"overnight, after it ended", "22:00", "06:00", "2026-03-02 07:00:00",
         "2026-03-01 22:00:00", "2026-03-02 06:00:00", false},
        {"overnight, in the evening", "22:00", "06:00", "2026-03-02 23:00:00",
         "2026-03-02 22:00:00", "2026-03-03 06:00:00", true},
        {"overnight, at its start", "22:00", "06:00", "2026-03-02 22:00:00", "2026-03-02 22:00:00",
         "2026-03-03 06:00:00", true},
        {"overnight, at its end", "22:00", "06:00", "2026-03-02 06:00:00", "2026-03-01 22:00:00",
         "2026-03-02 06:00:00", true},
        {"day, in the evening", "08:00", "16:00", "2026-03-02 20:00:00", "2026-03-02 08:00:00",
         "2026-03-02 16:00:00", false},
        {"day, before it", "08:00", "16:00", "2026-03-02 03:00:00", "2026-03-02 08:00:00",
         "2026-03-02 16:00:00", false},
        {"day, at its end", "08:00", "16:00", "2026-03-02 16:00:00", "2026-03-02 08:00:00",
         "2026-03-02 16:00:00", true},
        {"unpadded texts", "8:5", "9:30", "2026-03-02 09:00:00", "2026-03-02 08:05:00",
         "2026-03-02 09:30:00", true},
        {"equal times, after the start", "07:00", "07:00", "2026-03-02 12:00:00",
         "2026-03-02 07:00:00", "2026-03-03 07:00:00", true},
        {"equal times, before the start", "07:00", "07:00", "2026-03-02 06:59:59",
         "2026-03-01 07:00:00", "2026-03-02 07:00:00", true},
        {"empty texts", "", "", "2026-03-02 12:00:00", "2026-03-02 08:00:00", "2026-03-02 16:00:00",
         true},
        {"unreadable texts", "25:00", "noon", "2026-03-02 17:00:00", "2026-03-02 08:00:00",
         "2026-03-02 16:00:00", false},
        {"unreadable start only", "8h", "18:00", "2026-03-02 17:00:00", "2026-03-02 08:00:00",
         "2026-03-02 18:00:00", true},
        {"before 1970", "22:00", "06:00", "1969-12-31 23:00:00", "1969-12-31 22:00:00",
         "1970-01-01 06:00:00", true},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Never stored: the window is worked out from the post's two texts and the moment alone.
        // Each text falls back by itself, to 08:00 for the start and 16:00 for the end, so "8h"
        // with "18:00" gives 08:00 to 18:00.
        const Post post{.post_id = "P", .default_start = c.start, .default_end = c.end};
        const DutyWindow window = active_window(post, at(c.moment));
        // Compared as text so that a failure prints readable times.
        EXPECT_EQ(to_storage_text(window.start), to_storage_text(at(c.window_start)));
        EXPECT_EQ(to_storage_text(window.end), to_storage_text(at(c.window_end)));
        EXPECT_EQ(window.active_now, c.active);
    }
    // Surrounding spaces and a one-digit hour are accepted. The check is fatal because the next
    // lines dereference the result.
    ASSERT_TRUE(parse_clock(" 7:05 "));
    EXPECT_EQ(parse_clock(" 7:05 ")->hour, 7);
    EXPECT_EQ(parse_clock(" 7:05 ")->minute, 5);
    // Hours end at 23, so midnight as the end of a day has to be written 00:00.
    EXPECT_FALSE(parse_clock("24:00"));
}

// The windows of stored posts, as coverage shows them, the stored texts in `window`.
TEST_P(RosterCoverage, StoredPostsShowTheirWindowsAroundTheMoment) {
    add_post("P-NIGHT", "North Gate", "Night Desk", "22:00", "06:00");
    // Equal start and end: a post staffed around the clock, so it is active at both moments tried
    // below.
    add_post("P-ROUND", "North Gate", "Round", "07:00", "07:00");
    // Neither text is a readable time, as the stored row allows, so the window must come from the
    // defaults.
    add_post("P-BAD", "North Gate", "Imported", "25:61", "later");
    const std::vector<
        std::tuple<const char*, const char*, const char*, const char*, const char*, bool>>
        cases{
            {"P-NIGHT", "2026-03-02 03:00:00", "22:00\u201306:00", "2026-03-01 22:00:00",
             "2026-03-02 06:00:00", true},
            {"P-NIGHT", "2026-03-02 07:00:00", "22:00\u201306:00", "2026-03-01 22:00:00",
             "2026-03-02 06:00:00", false},
            {"P-NIGHT", "2026-03-02 23:00:00", "22:00\u201306:00", "2026-03-02 22:00:00",
             "2026-03-03 06:00:00", true},
            {"P-ROUND", "2026-03-02 03:00:00", "07:00\u201307:00", "2026-03-01 07:00:00",
             "2026-03-02 07:00:00", true},
            {"P-ROUND", "2026-03-02 07:00:01", "07:00\u201307:00", "2026-03-02 07:00:00",
             "2026-03-03 07:00:00", true},
            {"P-BAD", "2026-03-02 03:00:00", "25:61\u2013later", "2026-03-02 08:00:00",
             "2026-03-02 16:00:00", false},
            {"P-BAD", "2026-03-02 12:00:00", "25:61\u2013later", "2026-03-02 08:00:00",
             "2026-03-02 16:00:00", true},
        };
    for (const auto& [post_id, moment, text, start, end, active] : cases) {
        SCOPED_TRACE(std::string(post_id) + " at " + moment);
        const CoverageRow row = row_of(moment, post_id);
        // The label repeats the stored texts joined by an en dash, even where they are unreadable.
        // For P-BAD it says 25:61 to later while the computed bounds are 08:00 to 16:00.
        EXPECT_EQ(row.window, text);
        EXPECT_EQ(row.window_start, at(start));
        EXPECT_EQ(row.window_end, at(end));
        EXPECT_EQ(row.active_now, active);
        // Nobody is assigned to these posts and each needs one person, so one position is vacant
        // during the window and none outside it.
        EXPECT_EQ(row.vacant_positions, active ? 1 : 0);
    }
}

TEST_P(RosterCoverage, RowsCountTheRunningShiftsOfEachActivePost) {
    // Needs two people, so a single checked-in officer leaves one position open.
    add_post("P-TWO", "North Gate", "Lobby", "08:00", "16:00", 2);
    // A minimum of zero: the post is listed and its shifts are counted, yet it can never be
    // vacant.
    add_post("P-NONE", "South Yard", "Gatehouse", "08:00", "16:00", 0);
    add_post("P-FULL", "South Yard", "Annex", "08:00", "16:00", 2);
    add_post("P-OFF", "North Gate", "Closed Post", "08:00", "16:00", 1, false);
    // Lobby: one checked in, one scheduled and late, one that has not started, one ended.
    add_shift("S1", "sue", "2026-03-02 08:00", "2026-03-02 16:00", "Checked In", "P-TWO", "Lobby");
    add_shift("S2", "amy", "2026-03-02 08:00", "2026-03-02 16:00", "Scheduled", "P-TWO", "Lobby");
    add_shift("S3", "max", "2026-03-02 13:00", "2026-03-02 18:00", "Confirmed", "P-TWO", "Lobby");
    // Still Checked In but over at 11:59, one minute before the moment used below: the hours
    // decide whether a shift is running, not the status alone.
    add_shift("S4", "zed", "2026-03-02 06:00", "2026-03-02 11:59", "Checked In", "P-TWO", "Lobby");
    // Its hours cover the moment, but a Call-Off does not count as scheduled.
    add_shift("S5", "bob", "2026-03-02 08:00", "2026-03-02 16:00", "Call-Off", "P-TWO", "Lobby");
    // No post: counts nowhere. Annex: three checked in against a minimum of two.
    add_shift("S6", "cat", "2026-03-02 08:00", "2026-03-02 16:00", "Checked In", "", "Lobby");
    for (const char* name : {"al", "bo", "cy"})
        add_shift(std::string("F-") + name, name, "2026-03-02 08:00", "2026-03-02 16:00",
                  "Checked In", "P-FULL", "Annex", "South Yard");
    // A shift outside the post's window still counts at its post.
    add_shift("S7", "eve", "2026-03-02 11:00", "2026-03-02 23:00", "Scheduled", "P-NONE",
              "Gatehouse", "South Yard");

    // POST-1 and POST-2 in the result were not added here; they come with the store, so they take
    // their places in the sorted list.
    const std::vector<CoverageRow> rows = coverage("2026-03-02 12:00:00");
    std::vector<std::string> order;
    for (const CoverageRow& row : rows) order.push_back(row.post_id);
    // By site, then post name; the inactive post is left out.
    EXPECT_EQ(order, (std::vector<std::string>{"P-TWO", "POST-1", "P-FULL", "POST-2", "P-NONE"}));

    // Indexing relies on the order checked just above: 0 is the lobby, 1 Main Gate, 2 the annex
    // and 4 the gatehouse.
    const CoverageRow& lobby = rows[0];
    // Running at 12:00 are S1 and S2. S3 starts at 13:00, S4 has ended, S5 is called off and S6
    // has no post.
    EXPECT_EQ(lobby.scheduled_now, 2);
    EXPECT_EQ(lobby.checked_in_now, 1);
    // amy began at 08:00 and has not checked in four hours later; sue has.
    EXPECT_EQ(lobby.late_now, 1);
    // Vacancies are the minimum less those checked in, 2 - 1 = 1. amy is scheduled but does not
    // fill a position until she checks in.
    EXPECT_EQ(lobby.vacant_positions, 1);
    EXPECT_EQ(lobby.officers, std::vector<std::string>{"sue"});
    // Sorted by name: amy comes first although sue's shift was stored before hers.
    EXPECT_EQ(lobby.scheduled_officers, (std::vector<std::string>{"amy", "sue"}));
    EXPECT_EQ(lobby.window, "08:00\u201316:00");
    EXPECT_TRUE(lobby.active_now);
    EXPECT_EQ(rows[1].vacant_positions, 1);  // Main Gate: nobody, minimum 1
    EXPECT_EQ(rows[2].checked_in_now, 3);
    // Three people against a minimum of two would give -1; the count stops at zero.
    EXPECT_EQ(rows[2].vacant_positions, 0);
    EXPECT_EQ(rows[4].scheduled_now, 1);
    EXPECT_EQ(rows[4].vacant_positions, 0);

    // Later, outside the windows: nobody is vacant whatever the staffing.
    const CoverageRow evening = row_of("2026-03-02 17:00:00", "P-TWO");
    // At 17:00 the 08:00 to 16:00 window is over, so the post's minimum no longer asks for anyone,
    // although max's shift runs on.
    EXPECT_FALSE(evening.active_now);
    EXPECT_EQ(evening.scheduled_now, 1);  // max until 18:00
    EXPECT_EQ(evening.vacant_positions, 0);
    EXPECT_EQ(row_of("2026-03-02 22:00:00", "P-NONE").scheduled_officers,
              std::vector<std::string>{"eve"});

    // A site keeps its posts only.
    std::vector<std::string> south;
    for (const CoverageRow& row : coverage("2026-03-02 12:00:00", "South Yard"))
        south.push_back(row.post_id);
    EXPECT_EQ(south, (std::vector<std::string>{"P-FULL", "POST-2", "P-NONE"}));
    // Sites are matched with their exact case, and an unknown site gives an empty list, not an
    // error.
    EXPECT_TRUE(coverage("2026-03-02 12:00:00", "south yard").empty());
}

TEST_P(RosterCoverage, LatenessUsesTheStoredGraceAndMissingSettingsMeanDefaults) {
    add_shift("S1", "amy", "2026-03-02 08:00", "2026-03-02 16:00", "Scheduled", "POST-1",
              "Main Gate");
    // With 30 minutes of grace the 08:00 shift is on time at 08:20 and late at 08:30:01.
    set_settings(30, 24);
    EXPECT_EQ(row_of("2026-03-02 08:20:00", "POST-1").late_now, 0);
    EXPECT_EQ(row_of("2026-03-02 08:30:01", "POST-1").late_now, 1);
    {
        // The inner block ends this session before the read-only ones below are opened.
        Session s = session();
        s.query<RosterSettings>().remove_all();
        s.commit();
    }
    // A read-only request reads the defaults and adds no row.
    EXPECT_EQ(row_of("2026-03-02 08:20:00", "POST-1").late_now, 1);
    const User staff = user_named("amy", "staff");
    // The alert and day counters must use the same default grace as coverage, so all three agree
    // on this shift.
    EXPECT_EQ(alerts(staff, "2026-03-02 08:20:00").late, 1);
    EXPECT_EQ(summary(staff, {}, "2026-03-02 08:20:00").late, 1);
    Session s = session();
    // Still empty after three kinds of read: the defaults were used without being saved.
    EXPECT_EQ(s.query<RosterSettings>().count(), 0);
}

TEST_P(RosterCoverage, AlertCountersForStaffAndForOtherRoles) {
    const char* const now = "2026-03-02 12:00:00";
    // Ten minutes of grace, and a horizon that reaches from March 2 12:00 to March 3 12:00, both
    // ends included.
    set_settings(10, 24);
    // amy: late now, unconfirmed tomorrow, unconfirmed at the horizon, one past it.
    add_shift("A1", "amy", "2026-03-02 11:00", "2026-03-02 15:00", "Scheduled", "POST-1",
              "Main Gate");
    add_shift("A2", "amy", "2026-03-03 08:00", "2026-03-03 10:00", "Scheduled");
    add_shift("A3", "amy", "2026-03-03 12:00", "2026-03-03 13:00", "Scheduled");
    // One second beyond the horizon, so it is left out, while A3 at exactly 12:00 counts.
    add_shift("A4", "amy", "2026-03-03 12:00:01", "2026-03-03 13:00", "Scheduled");
    // Starts at this very moment: not late yet, but still waiting for confirmation.
    add_shift("A5", "amy", "2026-03-02 12:00", "2026-03-02 13:00", "Scheduled");  // at the moment
    // max: a Call-Off ended three hours ago counts, one ended five hours ago does not.
    add_shift("M1", "max", "2026-03-02 05:00", "2026-03-02 09:00", "Call-Off");
    add_shift("M2", "max", "2026-03-02 03:00", "2026-03-02 07:00", "Call-Off");
    // Ended one second less than four hours ago. Together with M4 it marks the edge of the
    // four-hour look-back for call-offs and no-shows.
    add_shift("M3", "max", "2026-03-02 08:00", "2026-03-02 08:00:01", "No Show");
    add_shift("M4", "max", "2026-03-02 04:00", "2026-03-02 08:00", "No Show");  // ends 4 h ago
    add_shift("M5", "max", "2026-03-02 14:00", "2026-03-02 18:00", "Scheduled");
    add_shift("M6", "max", "2026-03-02 13:00", "2026-03-02 14:00", "Scheduled");

    const AlertCounters staff = alerts(user_named("amy", "staff"), now);
    EXPECT_EQ(staff.vacancies, 0);
    EXPECT_EQ(staff.late, 1);
    // A1 is missing because it has already started; it counts as late instead.
    EXPECT_EQ(staff.unconfirmed, 3);  // A2, A3 at the horizon, A5 at the moment
    EXPECT_EQ(staff.call_offs, 0);
    EXPECT_EQ(staff.no_shows, 0);
    // For staff the unconfirmed shifts are part of the total: 1 late + 3 unconfirmed = 4.
    // Vacancies stay at zero because staff are not shown them.
    EXPECT_EQ(staff.total, 4);

    // Supervisor: every officer's shifts, the vacancies of all posts (Main Gate has only a
    // late officer, Dock nobody), and unconfirmed reported but not added.
    const AlertCounters supervisor = alerts(user_named("sue", "supervisor"), now);
    EXPECT_EQ(supervisor.vacancies, 2);
    EXPECT_EQ(supervisor.late, 1);
    EXPECT_EQ(supervisor.call_offs, 1);
    EXPECT_EQ(supervisor.no_shows, 2);     // M3, M4 ending exactly 4 h ago
    EXPECT_EQ(supervisor.unconfirmed, 5);  // A2, A3, A5, M5, M6
    // The five unconfirmed shifts are left out here, unlike in the staff total, so the sum is 6
    // and not 11.
    EXPECT_EQ(supervisor.total, 2 + 1 + 1 + 2);
    // Comparing the dumped text also pins the names and the order of the keys.
    EXPECT_EQ(alert_json(supervisor).dump(),
              R"({"vacancies":2,"late":1,"call_offs":1,"no_shows":2,"unconfirmed":5,"total":6})");

    // A shorter horizon leaves the next day out.
    set_settings(10, 1);
    // The horizon now ends at 13:00. A5 at 12:00 is inside, A2 and A3 on the next day are not.
    EXPECT_EQ(alerts(user_named("amy", "staff"), now).unconfirmed, 1);       // A5
    // A role other than staff sees every officer's shifts, so M6 at 13:00, exactly on the horizon,
    // joins A5. M5 at 14:00 is outside.
    EXPECT_EQ(alerts(user_named("dan", "dispatcher"), now).unconfirmed, 2);  // A5, M6
}

TEST_P(RosterCoverage, TheDaySummaryCoversTodaysUtcDateWithBothMidnights) {
    const char* const now = "2026-03-02 12:00:00";
    add_shift("D1", "amy", "2026-03-01 20:00", "2026-03-02 00:00", "Completed");  // ends at 00:00
    // Ends one second before the day begins and is not counted, whereas D1 ending at midnight is.
    add_shift("D2", "amy", "2026-03-01 18:00", "2026-03-01 23:59:59", "Completed");  // yesterday
    add_shift("D3", "amy", "2026-03-02 08:00", "2026-03-02 16:00", "Scheduled");     // late now
    add_shift("D4", "max", "2026-03-03 00:00", "2026-03-03 08:00", "Confirmed");  // next midnight
    // Starts one second after the closing midnight and is not counted, whereas D4 starting on it
    // is.
    add_shift("D5", "max", "2026-03-03 00:00:01", "2026-03-03 08:00", "Scheduled");
    add_shift("D6", "sue", "2026-03-02 09:00", "2026-03-02 17:00", "Checked In", "", "",
              "South Yard");
    add_shift("D7", "sue", "2026-03-02 01:00", "2026-03-02 02:00", "Call-Off");
    add_shift("D8", "dan", "2026-03-02 01:00", "2026-03-02 02:00", "No Show");
    add_shift("D9", "dan", "2026-03-02 03:00", "2026-03-02 04:00", "Cancelled");
    add_shift("D10", "zed", "2026-03-02 11:00", "2026-03-02 14:00", "Confirmed");  // late now

    // Ten shifts less D2 and D5 leave 8, and the seven status counts add up to that: 1 + 2 + 1 + 1
    // + 1 + 1 + 1. Cancelled shifts are included in the assignments. late is no status of its own;
    // D3 and D10 are counted there a second time.
    const DaySummary all = summary(user_named("sue", "supervisor"), {}, now);
    EXPECT_EQ(day_summary_json(all).dump(),
              R"({"assignments":8,"scheduled":1,"confirmed":2,"checked_in":1,"completed":1,)"
              R"("call_offs":1,"no_shows":1,"cancelled":1,"late":2})");

    // Staff see their own shifts: D1 and D3 of amy's three, since D2 lies before the day.
    const DaySummary own = summary(user_named("amy", "staff"), {}, now);
    EXPECT_EQ(own.assignments, 2);
    EXPECT_EQ(own.completed, 1);
    EXPECT_EQ(own.late, 1);

    EXPECT_EQ(summary(user_named("sue", "supervisor"), {.site = "South Yard"}, now).assignments, 1);
    // A start alone lasts one day; lateness is judged now, whatever the range.
    const DaySummary tomorrow =
        summary(user_named("max", "manager"), {.start = at("2026-03-03 00:00:00")}, now);
    EXPECT_EQ(tomorrow.assignments, 2);
    EXPECT_EQ(tomorrow.late, 0);
    // D10 starts at 11:00, the end of the range, and is included. It and D3 are late as seen from
    // 12:00; at the end of the range D10 would just have begun.
    const DaySummary morning =
        summary(user_named("max", "manager"),
                {.start = at("2026-03-02 10:00:00"), .end = at("2026-03-02 11:00:00")}, now);
    EXPECT_EQ(morning.assignments, 3);  // D3, D6 and D10 starting at the range's end
    EXPECT_EQ(morning.late, 2);
}

TEST_P(RosterCoverage, TheCheckedInShiftIsFoundAroundTheMomentAtItsBounds) {
    // A checked-in shift stays findable for one hour after its end, the last second included:
    // 17:00:00 finds C1 and 17:01 does not.
    add_shift("C1", "amy", "2026-03-02 08:00", "2026-03-02 16:00", "Checked In", "POST-1",
              "Main Gate");
    // The search also looks two hours ahead of the moment. This shift begins at 13:30, so it is
    // found from 11:30:00 on but not at 11:29:59.
    add_shift("C2", "max", "2026-03-02 13:30", "2026-03-02 20:00", "Checked In");
    add_shift("C3", "sue", "2026-03-02 06:00", "2026-03-02 10:00", "Checked In");
    // Overlaps C3 from 09:00 to 10:00. At 09:30 both qualify, and the one that started later is
    // taken.
    add_shift("C4", "sue", "2026-03-02 09:00", "2026-03-02 17:00", "Checked In");
    add_shift("C5", "dan", "2026-03-02 08:00", "2026-03-02 16:00", "Confirmed");
    const std::vector<std::tuple<const char*, const char*, const char*, const char*>> cases{
        {"30 minutes after the end", "amy", "2026-03-02 16:30:00", "C1"},
        {"an hour after the end", "amy", "2026-03-02 17:00:00", "C1"},
        {"61 minutes after the end", "amy", "2026-03-02 17:01:00", ""},
        {"starts in 90 minutes", "max", "2026-03-02 12:00:00", "C2"},
        {"starts in two hours", "max", "2026-03-02 11:30:00", "C2"},
        {"starts in two hours and a second", "max", "2026-03-02 11:29:59", ""},
        {"the latest start of two", "sue", "2026-03-02 09:30:00", "C4"},
        {"not checked in", "dan", "2026-03-02 12:00:00", ""},
        {"no shift at all", "nobody", "2026-03-02 12:00:00", ""},
    };
    for (const auto& [what, username, moment, expected] : cases) {
        SCOPED_TRACE(what);
        const auto found = checked_in_shift(username, moment);
        // An empty expected id stands for no shift found, so both outcomes fit in one comparison.
        EXPECT_EQ(found ? found->shift_id : "", expected);
    }
    EXPECT_EQ(checked_in_shift("amy", "2026-03-02 12:00:00")->post_name, "Main Gate");
}

TESKAR_ON_BOTH_BACKENDS(Backends, RosterCoverage);

}  // namespace
}  // namespace teskar::test
