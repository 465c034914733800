// The dashboard counters in process, on a real SQLite file and on the test PostgreSQL
// server, over one operation whose counters are known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/gps.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/report.hpp"
#include "app/models/roster.hpp"
#include "support/api_client.hpp"
#include "support/backend_fixtures.hpp"
#include "support/dispatch_rows.hpp"
#include "support/sample_accounts.hpp"
#include "support/stored_rows.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace api;

// Evening: the sample posts' 08:00-16:00 windows are closed, so no post is vacant.
const DateTime kNow = *parse_datetime("2025-03-01T20:00:00Z");

// The offset is in minutes from kNow, negative for the past, and may be a fraction: -0.2 gives 12
// seconds before 20:00Z, and 720 gives 08:00Z on the next day.
DateTime minutes(double offset) { return kNow.plus_seconds(offset * 60); }

// Apart from the id, the sample reports differ only in status; they share a submission time ten
// hours before kNow, so status alone decides which of them count as active.
Report report(const std::string& id, const std::string& status) {
    return {.report_id = id, .submitted_at = minutes(-600), .site = "North Gate", .status = status};
}

Shift shift(const std::string& id, const std::string& username, DateTime start, DateTime end,
            const std::string& status) {
    return {.shift_id = id,
            .start_at = start,
            .end_at = end,
            .username = username,
            .site = "North Gate",
            .status = status};
}

// Holds the one operation whose totals the tests spell out as numbers. A row added to or changed
// in SetUp shifts those totals, so the expected counters must be worked out again with it.
class DashboardSummary : public SeededAppTest {
  protected:
    DashboardSummary() : SeededAppTest(kNow) {}

    void SetUp() override {
        SeededAppTest::SetUp();
        // A fatal failure or skip inside the base SetUp only leaves that function, so this one
        // still runs on; without the check, app_ would be dereferenced while empty.
        if (!app_) return;
        auto& engine = app_->engine();
        // Only the Closed report is left out of reports_active, which makes 4 of 5: a Resolved
        // report still counts as active.
        store_rows(engine, std::vector<Report>{report("R-1", "Open"), report("R-2", "Under Review"),
                                               report("R-3", "Monitoring"),
                                               report("R-4", "Resolved"), report("R-5", "Closed")});

        DispatchOrder fresh = order_row("D-NEW", "New", minutes(-1), "staff");
        // Stored at None, due Overdue at read time (15 of 20 minutes en route).
        DispatchOrder late = order_row("D-LATE", "Acknowledged", minutes(-30), "staff");
        late.acknowledged_at = minutes(-20);
        DispatchOrder watched = order_row("D-WATCH", "En Route", minutes(-40), "manager");
        // With its stored Watch level this order is one of the three escalated ones, next to
        // D-LATE and D-DONE.
        watched.en_route_at = minutes(-17);
        watched.escalation_level = "Watch";
        DispatchOrder done = order_row("D-DONE", "Completed", minutes(-300), "staff");
        done.completed_at = minutes(-200);
        // A finished order that keeps its level: it adds to dispatch_escalated but not to
        // dispatch_active, so the two counters cover different sets of orders.
        done.escalation_level = "Critical";
        DispatchOrder dropped = order_row("D-DROP", "Cancelled", minutes(-300), "staff");
        dropped.cancelled_at = minutes(-250);
        store_orders(engine, {fresh, late, watched, done, dropped});

        // On Break and Unavailable count as on duty and only Off Duty does not, so
        // officers_on_duty is 3 of these 4.
        replace_rows(engine,
                     std::vector<OfficerStatus>{{.username = "staff", .status = "Available"},
                                                {.username = "supervisor", .status = "On Break"},
                                                {.username = "manager", .status = "Unavailable"},
                                                {.username = "dispatcher", .status = "Off Duty"}});

        // All four rows store the device state "Live" and have sharing enabled, so gps_live can
        // reach its expected 1 only by weighing the time of receipt and the officer's duty status.
        const auto location = [](const std::string& username, DateTime received) {
            return GPSLocation{.username = username,
                               .latitude = 40.0,
                               .longitude = -74.0,
                               .received_at = received,
                               .sharing_enabled = true,
                               .device_state = "Live"};
        };
        replace_rows(engine, std::vector<GPSLocation>{
                                 location("staff", minutes(-0.2)),       // Live
                                 location("manager", minutes(-3)),       // Stale
                                 location("supervisor", minutes(-60)),   // Lost
                                 location("dispatcher", minutes(-0.1)),  // Off Duty
                             });

        // Active now are S-ON and S-LATE: S-ENDED is a minute past its end, S-OFF and S-MISSED are
        // excluded by status, and the last two have not started. Roster exceptions for the
        // accounts other than staff are S-LATE, S-OFF and S-MISSED.
        store_rows(engine,
                   std::vector<Shift>{
                       shift("S-ON", "staff", minutes(-120), minutes(120), "Checked In"),
                       shift("S-ENDED", "manager", minutes(-480), minutes(-1), "Checked In"),
                       shift("S-LATE", "staff", minutes(-60), minutes(180), "Scheduled"),
                       shift("S-OFF", "manager", minutes(-60), minutes(180), "Call-Off"),
                       shift("S-MISSED", "supervisor", minutes(-60), minutes(180), "No Show"),
                       shift("S-SOON", "supervisor", minutes(30), minutes(180), "Confirmed"),
                       shift("S-TOMORROW", "staff", minutes(720), minutes(1200), "Scheduled"),
                   });
    }

    Json summary(const std::string& account) const {
        const auto answer = app_->call("GET", "/api/v1/dashboard/summary",
                                       app_->token_for(account, sample_role(account)));
        // A fatal ASSERT needs a void function, so this check lets the method go on; a body that
        // isn't JSON then makes the parse throw, which also fails the test.
        EXPECT_EQ(answer.status, 200) << answer.body;
        return Json::parse(answer.body);
    }
};

TEST_P(DashboardSummary, CountsTheWholeOperationAndTheCallersRosterExceptions) {
    // Staff: their own late S-LATE and unconfirmed S-TOMORROW. The others: every late
    // shift, call-off and no-show.
    const std::vector<std::pair<std::string, int>> exceptions{
        {"staff", 2}, {"manager", 3}, {"dispatcher", 3}, {"client", 3}, {"admin", 3}};
    // The first request stores D-LATE's new level and the later ones find it already stored, yet
    // all five must report 3 escalated orders. Only roster_exceptions depends on the caller.
    for (const auto& [account, roster_exceptions] : exceptions) {
        SCOPED_TRACE(account);
        const Json counters = summary(account);
        // Comparing the dumped text is stricter than comparing the values, since the library
        // treats 1 and 1.0 as equal numbers but writes them differently.
        EXPECT_EQ(counters.dump(), Json({{"reports_total", 5},
                                         {"reports_active", 4},
                                         {"dispatch_active", 3},
                                         {"dispatch_escalated", 3},
                                         {"officers_on_duty", 3},
                                         {"gps_live", 1},
                                         {"shifts_active", 2},
                                         {"roster_exceptions", roster_exceptions}})
                                       .dump());
    }
}

// The level must be checked in the store before and after the request, because the answer alone
// can't show whether it was saved or merely computed for the count.
TEST_P(DashboardSummary, ALevelDueAtReadTimeIsStoredAndAuditedBeforeCounting) {
    EXPECT_EQ(stored_order(app_->engine(), "D-LATE").escalation_level, "None");
    EXPECT_EQ(summary("client")["dispatch_escalated"], 3);
    EXPECT_EQ(stored_order(app_->engine(), "D-LATE").escalation_level, "Overdue");

    db::Session s(app_->engine(), db::TransactionMode::Read);
    const auto audit = s.query<AuditEvent>()
                           .where(db::eq(&AuditEvent::entity_type, std::string("dispatch")))
                           .where(db::eq(&AuditEvent::entity_id, std::string("D-LATE")))
                           .all();
    // Exactly one entry is expected for one change of level. The fatal form stops the test here if
    // the list is empty, before audit[0] is read.
    ASSERT_EQ(audit.size(), 1u);
    // The change is recorded under the timer's name, although a request from the client account
    // set it off.
    EXPECT_EQ(audit[0].actor, "System timer");
    EXPECT_EQ(audit[0].action, "Dispatch escalation changed");
}

TEST_P(DashboardSummary, AFinishedOverdueOrderLeavesTheActiveCountAndStaysEscalated) {
    // This request is also a setup step: it moves D-LATE from None to Overdue in the store, which
    // the check inside the next block relies on.
    EXPECT_EQ(summary("manager")["dispatch_active"], 3);
    {
        db::Session s(app_->engine());
        DispatchOrder order = *s.get<DispatchOrder>(std::string("D-LATE"));
        ASSERT_EQ(order.escalation_level, "Overdue");
        order.status = "Completed";
        order.completed_at = kNow;
        s.update(order);
        // The update has to be committed, and the block ends the session, before the next request
        // reads the order.
        s.commit();
    }
    app_->clock().set(minutes(1));  // a later read recomputes only active orders
    const Json counters = summary("manager");
    // D-NEW and D-WATCH remain active. The escalated count stays at 3 because D-LATE keeps its
    // Overdue level after completion, just as D-DONE keeps Critical.
    EXPECT_EQ(counters["dispatch_active"], 2);
    EXPECT_EQ(counters["dispatch_escalated"], 3);
    EXPECT_EQ(stored_order(app_->engine(), "D-LATE").escalation_level, "Overdue");
}

TEST_P(DashboardSummary, AShiftCountsAsActiveFromItsStartToItsEnd) {
    struct Case {
        const char* label;
        double start;
        double end;
        const char* status;
        int active;  // with S-ON and S-LATE
    };
    // The expected value is 2 from the fixture plus 1 if the case's own shift counts. Both ends
    // are inclusive: a shift that starts or ends exactly at kNow gives 3, and one minute outside
    // gives 2. The last two cases are within their time and fail on status alone.
    const std::vector<Case> cases{
        {"starts now", 0, 60, "Confirmed", 3},
        {"ends now", -60, 0, "Checked In", 3},
        {"ended a minute ago", -60, -1, "Scheduled", 2},
        {"starts in a minute", 1, 60, "Scheduled", 2},
        {"running but completed", -60, 60, "Completed", 2},
        {"running but cancelled", -60, 60, "Cancelled", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        store_rows(app_->engine(), std::vector<Shift>{shift("S-CASE", "user1", minutes(c.start),
                                                            minutes(c.end), c.status)});
        EXPECT_EQ(summary("supervisor")["shifts_active"], c.active);
        db::Session s(app_->engine());
        // The cases reuse the id S-CASE, so the row must be gone before the next one is stored and
        // must not add to its count.
        s.query<Shift>().where(db::eq(&Shift::shift_id, std::string("S-CASE"))).remove_all();
        s.commit();
    }
}

// Posts are not removed here. They add nothing to roster_exceptions because their windows are
// closed at kNow, so moving kNow could break this test.
TEST_P(DashboardSummary, AnEmptyOperationCountsZero) {
    db::Session s(app_->engine());
    s.query<Report>().remove_all();
    s.query<DispatchOrder>().remove_all();
    s.query<OfficerStatus>().remove_all();
    s.query<GPSLocation>().remove_all();
    s.query<Shift>().remove_all();
    s.commit();
    const Json counters = summary("staff");
    // The loop below would pass on an empty object, so the number of counters is fixed first.
    EXPECT_EQ(counters.size(), 8u);
    for (const auto& [key, value] : counters.items()) EXPECT_EQ(value, 0) << key;
}

TEST_P(DashboardSummary, RefusesARequestWithoutAValidToken) {
    const auto anonymous = app_->call("GET", "/api/v1/dashboard/summary");
    EXPECT_EQ(anonymous.status, 401);
    const auto forged = app_->call("GET", "/api/v1/dashboard/summary", "not-a-token");
    EXPECT_EQ(forged.status, 401);
    EXPECT_EQ(forged.body, R"({"detail":"Could not validate credentials"})");
}

// TEST_P bodies run only for the parameters given to the suite, so without this line none of the
// tests above would run.
TESKAR_ON_BOTH_BACKENDS(Databases, DashboardSummary);

}  // namespace
}  // namespace teskar::test
