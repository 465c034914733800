// GET /roster/coverage, /roster/alerts and /roster/summary in process on SQLite and
// PostgreSQL: answers in their records' key order, times with offsets read as UTC, the
// caller's scope, and refused queries.
#include <gtest/gtest.h>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/roster.hpp"
#include "app/models/settings_tables.hpp"
#include "support/backend_fixtures.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace api;

// The parse result is dereferenced without a check, so pass only texts that parse_datetime
// accepts.
DateTime at(const char* text) { return *parse_datetime(text); }

class RosterReadingRoutes : public SeededAppTest {
  protected:
    // The base SetUp runs first because it provides app_. It may leave app_ null, and then nothing
    // here may touch it. The clock stands at noon in every test, and the shift times below are
    // chosen around that moment.
    void SetUp() override {
        SeededAppTest::SetUp();
        if (!app_) return;
        app_->clock().set(at("2026-03-02 12:00:00"));
        staff_ = app_->token_for("staff", "staff");
        supervisor_ = app_->token_for("supervisor", "supervisor");
    }

    // Writes the row straight to the database, so a shift can start out in any status without
    // passing the routes' rules. The post name is fixed, so a non-empty post_id should be
    // POST-DEMO-MAIN. Without one, the shift belongs to no post.
    void add_shift(const std::string& id, const std::string& username, const char* start,
                   const char* end, const std::string& status, const std::string& post_id = "") {
        db::Session session(app_->engine());
        Shift shift{.shift_id = id,
                    .start_at = at(start),
                    .end_at = at(end),
                    .username = username,
                    .site = "Main Facility",
                    .post_id = post_id,
                    .post_name = post_id.empty() ? "" : "Main Entrance",
                    .status = status};
        session.add(shift);
        session.commit();
    }
    // For queries that should succeed. A wrong status is recorded but does not stop the test, and
    // the body is parsed either way. Refused queries therefore go through app_->call directly.
    Json get(const std::string& target, const std::string& token) {
        const auto reply = app_->call("GET", target, token);
        EXPECT_EQ(reply.status, 200) << target << ": " << reply.body;
        return Json::parse(reply.body);
    }

    std::string staff_;
    std::string supervisor_;
};

TEST_P(RosterReadingRoutes, CoverageAnswersEveryActivePostAtTheMomentAsked) {
    add_shift("SHF-1", "supervisor", "2026-03-02 08:00", "2026-03-02 16:00", "Checked In",
              "POST-DEMO-MAIN");
    add_shift("SHF-2", "staff", "2026-03-02 06:00", "2026-03-02 09:00", "Scheduled",
              "POST-DEMO-MAIN");

    // Now (12:00): the checked-in supervisor only; staff's shift has ended.
    const Json rows = get("/api/v1/roster/coverage", staff_);
    // Both rows are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].dump(),
              R"({"post_id":"POST-DEMO-MAIN","site":"Main Facility","post_name":"Main Entrance",)"
              R"("critical_post":true,)"
              "\"window\":\"08:00\u201316:00\","
              R"("window_start":"2026-03-02T08:00:00Z","window_end":"2026-03-02T16:00:00Z",)"
              R"("active_now":true,"minimum_staff":1,"scheduled_now":1,"checked_in_now":1,)"
              R"("late_now":0,"vacant_positions":0,"officers":["supervisor"],)"
              R"("scheduled_officers":["supervisor"]})");
    EXPECT_EQ(rows[1]["post_id"], "POST-DEMO-ROVER");
    // No shift was added for this post, so its position stays open.
    EXPECT_EQ(rows[1]["vacant_positions"], 1);

    // 10:30+02:00 is 08:30 UTC: staff is scheduled and late, the supervisor checked in.
    const Json earlier =
        get("/api/v1/roster/coverage?at=2026-03-02T10:30:00%2B02:00&site=Main%20Facility", staff_);
    // Read as 10:30 UTC, the time would fall after the end of staff's shift at 09:00, and only the
    // supervisor would be listed. The plus sign is sent as %2B because a bare plus in a query can
    // be decoded as a space.
    EXPECT_EQ(earlier[0]["scheduled_officers"], Json::array({"staff", "supervisor"}));
    EXPECT_EQ(earlier[0]["late_now"], 1);
    // An unknown site is an empty answer with status 200, not a 404.
    EXPECT_EQ(get("/api/v1/roster/coverage?site=Elsewhere", staff_), Json::array());

    const auto refused = app_->call("GET", "/api/v1/roster/coverage?at=yesterday", staff_);
    EXPECT_EQ(refused.status, 422);
    EXPECT_EQ(Json::parse(refused.body)["detail"][0]["loc"], Json::array({"query", "at"}));
}

TEST_P(RosterReadingRoutes, AlertsCountForTheCallerAtTheServiceClock) {
    // At 12:00 the first shift is an hour past its start and not checked in, so it is late. The
    // second is still ahead and unconfirmed. The third belongs to the supervisor, so its call-off
    // must not show up for staff.
    add_shift("SHF-1", "staff", "2026-03-02 11:00", "2026-03-02 15:00", "Scheduled",
              "POST-DEMO-MAIN");
    add_shift("SHF-2", "staff", "2026-03-02 18:00", "2026-03-02 22:00", "Scheduled");
    add_shift("SHF-3", "supervisor", "2026-03-02 06:00", "2026-03-02 09:00", "Call-Off");

    // Staff see no vacancies, and their total does include the unconfirmed shift: 1 late + 1
    // unconfirmed = 2. The supervisor's total is made up differently: 2 vacancies + 1 late + 1
    // call-off = 4.
    EXPECT_EQ(get("/api/v1/roster/alerts", staff_).dump(),
              R"({"vacancies":0,"late":1,"call_offs":0,"no_shows":0,"unconfirmed":1,"total":2})");
    // Both posts are vacant at 12:00; the unconfirmed shift is reported, not added.
    EXPECT_EQ(get("/api/v1/roster/alerts", supervisor_).dump(),
              R"({"vacancies":2,"late":1,"call_offs":1,"no_shows":0,"unconfirmed":1,"total":4})");
    EXPECT_EQ(get("/api/v1/roster/alerts", app_->token_for("client", "client"))["total"], 4);
}

TEST_P(RosterReadingRoutes, TheSummaryCountsTodayOrTheRangeAskedForInTheCallersScope) {
    // The second shift starts exactly at midnight and must still count as today's. The third
    // starts tomorrow, so the default range gives 2 assignments out of 3.
    add_shift("SHF-1", "staff", "2026-03-02 08:00", "2026-03-02 16:00", "Scheduled");
    add_shift("SHF-2", "supervisor", "2026-03-02 00:00", "2026-03-02 06:00", "Completed");
    add_shift("SHF-3", "staff", "2026-03-03 09:00", "2026-03-03 17:00", "Confirmed");

    EXPECT_EQ(get("/api/v1/roster/summary", supervisor_).dump(),
              R"({"assignments":2,"scheduled":1,"confirmed":0,"checked_in":0,"completed":1,)"
              R"("call_offs":0,"no_shows":0,"cancelled":0,"late":1})");
    EXPECT_EQ(get("/api/v1/roster/summary", staff_)["assignments"], 1);
    // 2026-03-03T10:00+01:00 is 09:00 UTC: tomorrow's shift starts exactly at the range's end.
    const Json tomorrow =
        get("/api/v1/roster/summary?start=2026-03-02T20:00:00Z&end=2026-03-03T10:00:00%2B01:00",
            staff_);
    // The end of the range is inclusive, or the shift starting at 09:00 would be missed. Staff's
    // shift of the 2nd ended at 16:00, before the range opens at 20:00, so it does not count.
    EXPECT_EQ(tomorrow["assignments"], 1);
    EXPECT_EQ(tomorrow["confirmed"], 1);
    EXPECT_EQ(get("/api/v1/roster/summary?site=Elsewhere", supervisor_)["assignments"], 0);
    EXPECT_EQ(app_->call("GET", "/api/v1/roster/summary?end=soon", staff_).status, 422);

    // Reading never adds the settings row.
    {
        // The inner scope ends this session before the next request is made.
        db::Session session(app_->engine());
        session.query<RosterSettings>().remove_all();
        session.commit();
    }
    // With no stored settings the lateness still has to be worked out: staff's shift started four
    // hours ago and stays late.
    EXPECT_EQ(get("/api/v1/roster/summary", supervisor_)["late"], 1);
    db::Session session(app_->engine());
    // Reading /roster/settings does create the row, so this count guards a real difference between
    // the two routes.
    EXPECT_EQ(session.query<RosterSettings>().count(), 0);
}

// TEST_P bodies run only once their suite is instantiated; without this line none of the tests
// above would run.
TESKAR_ON_BOTH_BACKENDS(Backends, RosterReadingRoutes);

}  // namespace
}  // namespace teskar::test
