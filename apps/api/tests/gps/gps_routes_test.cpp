// The GPS routes in process, on a real SQLite file and on the test PostgreSQL server,
// with the service's clock set by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/gps.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/settings_tables.hpp"
#include "support/backend_fixtures.hpp"
#include "support/sample_accounts.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace api;
using namespace std::chrono_literals;

// The fixture starts the service's clock here and it moves only when a test advances it, so exact
// timestamps can be expected: 15 seconds later, received_at is 12:00:15.
const DateTime kStart = *parse_datetime("2025-03-01T12:00:00Z");

// Builds a report with both coordinates. Fields in extra are laid over it, so a test names only
// what differs from the defaults.
Json fix(double latitude, double longitude, Json extra = Json::object()) {
    Json body{{"latitude", latitude}, {"longitude", longitude}};
    body.update(extra);
    return body;
}

// Drives the routes through the app and checks the stored rows through sessions of its own. Tests
// use report() where a 200 is expected and call() where the status is itself under test.
class GpsRoutes : public SeededAppTest {
  protected:
    GpsRoutes() : SeededAppTest(kStart) {}

    std::string token(const std::string& username) const {
        return app_->token_for(username, sample_role(username));
    }
    // A null body sends an empty request, while an empty JSON object is sent as "{}". The report
    // without coordinates below depends on that difference.
    http::Reply call(const std::string& method, const std::string& target,
                     const std::string& username, const Json& body = nullptr) const {
        return app_->call(method, target, token(username), body.is_null() ? "" : body.dump());
    }
    Json report(const std::string& username, const Json& body) const {
        const auto answer = call("PUT", "/api/v1/gps/me", username, body);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return Json::parse(answer.body);
    }
    // Checks read beside the routes: a write session would hold SQLite's lock.
    db::Session session(db::TransactionMode mode = db::TransactionMode::Read) const {
        return db::Session(app_->engine(), mode);
    }

    // Lists the audited actions of one entity in the order written, with " | " and the note added
    // only where there is one. Settings changes have a different entity type and do not show up
    // here.
    std::vector<std::string> gps_audit(const std::string& entity_id) const {
        db::Session s = session();
        std::vector<std::string> actions;
        for (const AuditEvent& event :
             s.query<AuditEvent>()
                 .where(db::eq(&AuditEvent::entity_type, std::string("gps")))
                 .where(db::eq(&AuditEvent::entity_id, entity_id))
                 .order_by(&AuditEvent::id)
                 .all())
            actions.push_back(event.action + (event.note.empty() ? "" : " | " + event.note));
        return actions;
    }
    // Opens a new session for each count, so it sees what the request just before it has
    // committed.
    std::int64_t history_count(const std::string& username) const {
        db::Session s = session();
        return s.query<GPSHistory>().where(db::eq(&GPSHistory::username, username)).count();
    }
};

TEST_P(GpsRoutes, AReportReplacesTheWholeLocationAndLeftOutFieldsTakeTheirDefaults) {
    // A heading of 360 is accepted and kept, not turned into 0. The captured time is given at
    // +02:00, so 13:59:58 comes back as 11:59:58 in UTC, two seconds before the service's clock.
    Json first = report("staff", fix(40.7128, -74.006,
                                     {{"accuracy_meters", 8.5},
                                      {"heading_degrees", 360},
                                      {"speed_mps", 1.5},
                                      {"captured_at", "2025-03-01T13:59:58+02:00"},
                                      {"device_state", "Active"},
                                      {"source", "Mobile"}}));
    EXPECT_EQ(first["state"], "Live");
    EXPECT_EQ(first["heading_degrees"], 360.0);
    EXPECT_EQ(first["captured_at"], "2025-03-01T11:59:58Z");
    EXPECT_EQ(first["received_at"], "2025-03-01T12:00:00Z");
    EXPECT_EQ(first["source"], "Mobile");
    EXPECT_EQ(first["officer_status"], "Available");  // copied from the seeded status row

    // Moves time on so that the new received_at can be told from the first one.
    app_->clock().advance(15s);
    // Sharing on without coordinates: the stored fix is cleared; no history point.
    const Json empty = report("staff", Json::object());
    // The state is Waiting although device_state falls back to "Active": sharing is on, but there
    // are no coordinates to show.
    EXPECT_EQ(empty["state"], "Waiting");
    EXPECT_TRUE(empty["latitude"].is_null());
    EXPECT_TRUE(empty["accuracy_meters"].is_null());
    EXPECT_TRUE(empty["captured_at"].is_null());
    EXPECT_EQ(empty["device_state"], "Active");
    EXPECT_EQ(empty["source"], "Browser");
    EXPECT_EQ(empty["sharing_enabled"], true);
    EXPECT_EQ(empty["received_at"], "2025-03-01T12:00:15Z");
    // Still the single point of the first report.
    EXPECT_EQ(history_count("staff"), 1);

    // Sharing off with a fix: stored, not in the history.
    const Json stopped = report("staff", fix(40.7, -74.0,
                                             {{"sharing_enabled", false},
                                              {"device_state", "Permission Denied"},
                                              {"error_message", "User denied"}}));
    // Sharing is off in this report, yet the device's reason is answered in place of the plain
    // "Not Sharing".
    EXPECT_EQ(stopped["state"], "Permission Denied");
    EXPECT_EQ(stopped["latitude"], 40.7);
    EXPECT_EQ(stopped["error_message"], "User denied");
    EXPECT_EQ(history_count("staff"), 1);
    // The report without coordinates left sharing on, so it added no audit row between these two.
    EXPECT_EQ(gps_audit("staff"),
              (std::vector<std::string>{"GPS sharing started", "GPS sharing stopped"}));

    // The answers above could be right while the row is not, so the stored values are read as
    // well.
    db::Session s = session();
    const auto stored = s.get<GPSLocation>(std::string("staff"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->latitude, 40.7);
    EXPECT_EQ(stored->device_state, "Permission Denied");
    EXPECT_FALSE(stored->sharing_enabled);
    // No filter by user is needed, because the first report left the only history point in the
    // database.
    const auto point = s.query<GPSHistory>().first();
    ASSERT_TRUE(point);
    EXPECT_EQ(point->accuracy_meters, 8.5);
    EXPECT_EQ(point->source, "Mobile");
    EXPECT_EQ(point->officer_status, "Available");
}

// Three reports with sharing on give one audit row, and two with it off give one more. The third
// report has no coordinates but still counts as sharing, so losing the position is not audited as
// a stop.
TEST_P(GpsRoutes, SharingEventsAreWrittenOnlyWhenSharingChanges) {
    report("supervisor", fix(1, 1));
    report("supervisor", fix(1, 2));
    report("supervisor", Json{{"sharing_enabled", true}});
    EXPECT_EQ(gps_audit("supervisor"), (std::vector<std::string>{"GPS sharing started"}));
    report("supervisor", Json{{"sharing_enabled", false}});
    report("supervisor", Json{{"sharing_enabled", false}});
    EXPECT_EQ(gps_audit("supervisor"),
              (std::vector<std::string>{"GPS sharing started", "GPS sharing stopped"}));
    // A user without a location row gets one at the first report.
    report("dispatcher", Json{{"sharing_enabled", false}});
    // A new row starts with sharing off, so a first report that says the same is no change and
    // leaves no audit row.
    EXPECT_TRUE(gps_audit("dispatcher").empty());
}

TEST_P(GpsRoutes, ReadingOneselfCreatesTheRowAndCommitsIt) {
    {
        // The block ends this read session before the request, which has to write the new row.
        db::Session s = session();
        EXPECT_FALSE(s.get<GPSLocation>(std::string("client")));
    }
    const auto read = call("GET", "/api/v1/gps/me", "client");
    ASSERT_EQ(read.status, 200) << read.body;
    EXPECT_EQ(Json::parse(read.body)["state"], "Not Sharing");
    db::Session s = session();
    // This is a separate session and sees only committed data, so finding the row shows that the
    // GET committed it.
    EXPECT_TRUE(s.get<GPSLocation>(std::string("client")));
}

TEST_P(GpsRoutes, HistoryIsTheWindowNewestFirstUpToTheLimit) {
    // A point every 10 minutes for 30 hours, under a retention of 2 days.
    const Json two_days{{"enabled", true},
                        {"update_interval_seconds", 15},
                        {"stale_after_seconds", 90},
                        {"critical_after_seconds", 300},
                        {"history_retention_days", 2}};
    // The default retention is one day. With it, the points older than 24 hours would be pruned
    // during the loop, and the widest window could not return all 180.
    ASSERT_EQ(call("PUT", "/api/v1/gps/settings", "manager", two_days).status, 200);
    for (int i = 0; i < 180; ++i) {
        // The latitude carries the index of the point, so the newest is 40 + 179 × 0.0001 =
        // 40.0179.
        report("staff", fix(40 + i * 1e-4, -74));
        app_->clock().advance(10min);
    }
    // Takes back the last step of the loop, so the newest point is exactly 0 minutes old. The
    // one-hour window then holds the points at 0, 10, 20, 30, 40, 50 and 60 minutes, which is
    // seven with the oldest right on the edge.
    app_->clock().advance(-10min);  // now: the last point's moment
    struct Case {
        std::string query;
        std::size_t count;
        double newest_latitude;
    };
    // The two queries over 720 hours give the same 180 points, so the limit used when none is
    // given does not cut them. With limit=3, the newest three remain and not the oldest.
    const Case cases[] = {
        {"", 145, 40 + 179e-4},        // 24 h by default: 144 intervals and both ends
        {"?hours=1", 7, 40 + 179e-4},  // received at or after now minus 1 h
        {"?hours=1&limit=3", 3, 40 + 179e-4},
        {"?hours=720", 180, 40 + 179e-4},  // the largest window
        {"?hours=720&limit=5000", 180, 40 + 179e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const auto answer = call("GET", "/api/v1/gps/history/staff" + c.query, "staff");
        ASSERT_EQ(answer.status, 200) << answer.body;
        const Json points = Json::parse(answer.body);
        ASSERT_EQ(points.size(), c.count);
        EXPECT_NEAR(points[0]["latitude"].get<double>(), c.newest_latitude, 1e-9);
        // Compares the times as text, which works because they share one fixed-width UTC format.
        // Strictly greater also rules out a point listed twice.
        for (std::size_t i = 1; i < points.size(); ++i)
            EXPECT_GT(points[i - 1]["received_at"].get<std::string>(),
                      points[i]["received_at"].get<std::string>());
    }
    // A name without history is answered with an empty list and 200, not with 404.
    const auto unknown = call("GET", "/api/v1/gps/history/nobody", "dispatcher");
    ASSERT_EQ(unknown.status, 200);
    EXPECT_EQ(unknown.body, "[]");
    // The numbers lie one step outside the accepted ranges, 1 to 720 hours and 1 to 5000 points;
    // the last value is no number.
    for (const char* query : {"?hours=0", "?hours=721", "?limit=0", "?limit=5001", "?hours=x"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(call("GET", std::string("/api/v1/gps/history/staff") + query, "staff").status,
                  422);
    }
}

TEST_P(GpsRoutes, EveryReportAndSettingsChangePrunesEveryUsersHistory) {
    // Each update sends the same settings except for the retention, so only the retention can
    // explain a deleted point.
    const auto settings_with = [](int days) {
        return Json{{"enabled", true},
                    {"update_interval_seconds", 15},
                    {"stale_after_seconds", 90},
                    {"critical_after_seconds", 300},
                    {"history_retention_days", days}};
    };
    ASSERT_EQ(call("PUT", "/api/v1/gps/settings", "manager", settings_with(30)).status, 200);
    report("staff", fix(1, 1));
    report("supervisor", fix(2, 2));
    // One second more than a day: old enough for a retention of one day, far too young for one of
    // 30.
    app_->clock().advance(24h + 1s);
    report("manager", fix(3, 3));  // retention 30 days: nothing old enough
    EXPECT_EQ(history_count("staff") + history_count("supervisor"), 2);

    // Lowering the retention to one day deletes the older points in the same request.
    ASSERT_EQ(call("PUT", "/api/v1/gps/settings", "admin", settings_with(1)).status, 200);
    EXPECT_EQ(history_count("staff") + history_count("supervisor"), 0);
    // The manager's point was reported after the clock moved, so it is 0 seconds old and survives
    // the lower retention.
    EXPECT_EQ(history_count("manager"), 1);

    app_->clock().advance(23h + 59min);
    report("staff", fix(4, 4));  // the manager's point is 23 h 59 min old: kept
    EXPECT_EQ(history_count("manager"), 1);
    // Brings the manager's point to 24 h 1 min, past the limit. The report from staff on the next
    // line deletes it, which shows that pruning does not stop at the reporting user's own points.
    app_->clock().advance(2min);
    report("staff", fix(5, 5));
    EXPECT_EQ(history_count("manager"), 0);
    // The earlier staff point is only two minutes old here, so both are kept.
    EXPECT_EQ(history_count("staff"), 2);
}

// Removes one user's points and leaves the supervisor's alone. The number removed goes into the
// audit note, as the empty answer has no place for it.
TEST_P(GpsRoutes, ClearingHistoryIsAuditedWithTheCountAndAnswersNoContent) {
    report("staff", fix(1, 1));
    report("staff", fix(1, 2));
    report("supervisor", fix(1, 3));
    const auto cleared = call("DELETE", "/api/v1/gps/history/staff", "manager");
    EXPECT_EQ(cleared.status, 204);
    EXPECT_EQ(cleared.body, "");
    EXPECT_EQ(history_count("staff"), 0);
    EXPECT_EQ(history_count("supervisor"), 1);
    // Clearing a user without history succeeds too and is audited with a count of 0.
    EXPECT_EQ(call("DELETE", "/api/v1/gps/history/nobody", "admin").status, 204);
    db::Session s = session();
    std::vector<std::string> rows;
    for (const AuditEvent& event :
         s.query<AuditEvent>()
             .where(db::eq(&AuditEvent::action, std::string("GPS history cleared")))
             .order_by(&AuditEvent::id)
             .all())
        rows.push_back(event.entity_type + "|" + event.entity_id + "|" + event.actor + "|" +
                       event.note);
    EXPECT_EQ(rows, (std::vector<std::string>{"gps|staff|manager|2 point(s) removed",
                                              "gps|nobody|admin|0 point(s) removed"}));
}

TEST_P(GpsRoutes, SettingsAreReadRepairedAndStoredWithTheirAudit) {
    {
        // Puts an inconsistent pair into the table directly. The block closes the write session
        // before the request, which needs to write to the same row.
        db::Session s = session(db::TransactionMode::Write);
        GPSSettings row = *s.get<GPSSettings>(std::int64_t{1});
        // Critical at 100 s would come before stale at 120 s. The repair sets it to three times
        // the stale value, 360.
        row.stale_after_seconds = 120;
        row.critical_after_seconds = 100;
        s.update(row);
        s.commit();
    }
    // Reading as client is enough to trigger the repair, and the session below finds it committed.
    const auto read = call("GET", "/api/v1/gps/settings", "client");
    ASSERT_EQ(read.status, 200) << read.body;
    EXPECT_EQ(Json::parse(read.body)["critical_after_seconds"], 360);
    {
        db::Session s = session();
        EXPECT_EQ(s.get<GPSSettings>(std::int64_t{1})->critical_after_seconds, 360);  // committed
    }
    // 61 is just one above 60 and is stored as sent: the repair applies only when critical is not
    // above stale.
    const Json update{{"enabled", false},
                      {"update_interval_seconds", 30},
                      {"stale_after_seconds", 60},
                      {"critical_after_seconds", 61},
                      {"history_retention_days", 7},
                      {"default_map_style", "street"},
                      {"show_accuracy_circles", true}};
    const auto stored = call("PUT", "/api/v1/gps/settings", "manager", update);
    ASSERT_EQ(stored.status, 200) << stored.body;
    const Json answer = Json::parse(stored.body);
    // Each setting lands under its own name: the values differ, the two flags too.
    for (const auto& [name, value] : update.items()) EXPECT_EQ(answer[name], value) << name;
    EXPECT_EQ(answer["updated_by"], "manager");
    EXPECT_EQ(answer["updated_at"], "2025-03-01T12:00:00Z");
    db::Session s = session();
    const auto audit = s.query<AuditEvent>()
                           .where(db::eq(&AuditEvent::entity_type, std::string("gps_settings")))
                           .all();
    // Exactly one row, from the PUT. The repair made by the earlier GET changed the settings
    // without an audit entry.
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].entity_id, "1");
    EXPECT_EQ(audit[0].action, "GPS settings updated");
    EXPECT_EQ(audit[0].actor, "manager");
}

TESKAR_ON_BOTH_BACKENDS(Databases, GpsRoutes);

}  // namespace
}  // namespace teskar::test
