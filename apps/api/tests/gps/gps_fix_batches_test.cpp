// Location reports written together in one transaction, on a real SQLite file, against
// the same reports written one at a time, and on the test PostgreSQL server; a report
// that fails beside others; and the real teskar-api killed during a burst of reports.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/db/committed_writes.hpp"
#include "app/db/query.hpp"
#include "app/db/row_json.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/gps.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/site.hpp"
#include "app/security/tokens.hpp"
#include "support/backend_fixtures.hpp"
#include "support/event_recorder.hpp"
#include "support/http_client.hpp"
#include "support/system_fixture.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace api;
using namespace std::chrono_literals;

// The clock is set to this moment before seeding, and the reports, the expected received_at values
// and the later listings are counted from it. For example, the fix at 3 seconds must come back as
// received at 08:00:03.
const DateTime kStart = *parse_datetime("2025-05-01T08:00:00Z");

// North Gate: 500 m around (40.0, -74.0). The Dock has no centre.
constexpr double kGateLatitude = 40.0;
constexpr double kGateLongitude = -74.0;
const Json kInside{{"latitude", 40.002}, {"longitude", kGateLongitude}};   // 222 m
const Json kOutside{{"latitude", 40.006}, {"longitude", kGateLongitude}};  // 667 m

// Takes the body by value, so the shared kInside and kOutside stay as they are when a captured_at
// is added. A key found in both keeps the value from extra.
Json with(Json body, const Json& extra) {
    body.update(extra);
    return body;
}

// One report together with the answer it must get. The expected state and outside flag are
// compared only with the run that sends reports one by one; the grouped run is then compared with
// that run as a whole.
struct Fix {
    const char* user;
    double at_seconds;  // after kStart
    Json body;
    const char* state;  // answered
    bool outside;
};

// staff works at North Gate, supervisor is Off Duty there, manager is at the Dock and
// dispatcher has no status row.
const std::vector<Fix> kFixes = {
    {"staff", 0, kInside, "Live", false},
    {"manager",
     1,
     {{"sharing_enabled", false}, {"device_state", "Permission Denied"}},
     "Permission Denied",
     false},
    {"staff", 2, with(kOutside, {{"captured_at", "2025-05-01T08:00:02Z"}}), "Live", true},
    // the same fix again: a second history point, nothing refused
    {"staff", 2, with(kOutside, {{"captured_at", "2025-05-01T08:00:02Z"}}), "Live", true},
    {"supervisor", 3, kOutside, "Off Duty", true},
    // taken before the previous one but sent after it: stored as sent
    {"staff", 4, with(kInside, {{"captured_at", "2025-05-01T07:59:30Z"}}), "Live", false},
    {"dispatcher", 5, {{"device_state", "Active"}}, "Waiting", false},
    {"manager", 6, kInside, "Live", false},  // a site without a centre: never outside
    {"staff", 7, {{"sharing_enabled", false}}, "Not Sharing", false},
};

// Builds the sites and duty statuses that the expected answers in kFixes rest on. It must run
// after seeding, because it replaces the status rows that seeding leaves.
void add_context(TestApp& app) {
    db::Session session(app.engine());
    Site gate{.name = "North Gate", .latitude = kGateLatitude, .longitude = kGateLongitude};
    Site dock{.name = "Dock"};
    session.add(gate);
    session.add(dock);
    // Old status rows go first, so the three added below are the only ones and dispatcher ends up
    // without one.
    session.query<OfficerStatus>().remove_all();
    for (OfficerStatus status : {OfficerStatus{.username = "staff", .status = "Available"},
                                 OfficerStatus{.username = "supervisor", .status = "Off Duty"},
                                 OfficerStatus{.username = "manager", .status = "Assigned"}}) {
        status.site = status.username == "manager" ? "Dock" : "North Gate";
        session.add(status);
    }
    session.commit();
}

// Holds the writer's thread, so that the reports sent meanwhile queue behind it and
// then share one transaction.
class HeldWriter {
  public:
    // Returns only when the writer is already running the held unit. Without that wait, a report
    // sent right after construction could reach the writer first and be committed by itself. The
    // held unit then blocks on the shared future until release() is called.
    explicit HeldWriter(TestApp& app) : writer_(app.context().batch_writer) {
        std::promise<void> entered;
        held_ = std::async(std::launch::async, [&, released = release_.get_future().share()] {
            db::Session caller(app.engine(), db::TransactionMode::Read);
            writer_.run(caller, [&](db::Session&) {
                entered.set_value();
                released.wait();
            });
        });
        entered.get_future().wait();
    }
    // Covers leaving the scope early, for instance by an exception. The destructor of a future
    // made by std::async waits for its task, and this task cannot end before release_ is set.
    ~HeldWriter() { release(); }

    // Polls until the given number of units wait behind the held one. Callers pass the number of
    // reports sent so far, so report three is queued before report four is sent and the queue has
    // a known order. On a timeout, ASSERT_LT fails the test but returns only from this function,
    // not from the caller.
    void wait_for_queue(std::size_t units) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (writer_.queued_units() < units) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the reports never queued";
            std::this_thread::sleep_for(1ms);
        }
    }
    // May be called twice, since the tests call it and the destructor does so again. The get()
    // below leaves held_ invalid, so the second call returns here; setting the promise again would
    // throw.
    void release() {
        if (!held_.valid()) return;
        release_.set_value();
        // Waits for the held thread to finish, so its references to the app are no longer in use
        // when release() returns.
        held_.get();
    }

  private:
    db::BatchWriter& writer_;
    std::promise<void> release_;
    std::future<void> held_;
};

// What one run of kFixes leaves behind. The test compares two of these with plain equality, so
// anything that depends on thread timing has to be put in a fixed order before it goes in.
struct Outcome {
    std::vector<Json> answers;  // in the order of kFixes
    std::vector<Json> events;   // sorted: grouped reports broadcast from their own threads
    Json stored;                // locations, history, audit, and two later listings
};

// Reads the tables a report writes, in a fixed order, so that two databases with the same content
// give equal JSON. Audit rows are cut down to entity, actor and action, as in "staff staff GPS
// sharing started", and stay in id order, which shows the order they were written in.
Json stored_rows(TestApp& app) {
    db::Session session(app.engine(), db::TransactionMode::Read);
    Json audit = Json::array();
    for (const AuditEvent& event : session.query<AuditEvent>()
                                       .where(db::eq(&AuditEvent::entity_type, std::string("gps")))
                                       .order_by(&AuditEvent::id)
                                       .all())
        audit.push_back(event.entity_id + " " + event.actor + " " + event.action);
    return {
        {"locations",
         db::rows_to_json(session.query<GPSLocation>().order_by(&GPSLocation::username).all())},
        {"history", db::rows_to_json(session.query<GPSHistory>().order_by(&GPSHistory::id).all())},
        {"audit", audit}};
}

// Sends the list in one of two ways and collects the results identically for both. The clock is
// set before each report is sent. In the grouped run it therefore moves on while earlier reports
// still wait, so equal answers show that a report keeps the moment it came in and does not take
// that of the shared commit.
Outcome report_all(TestApp& app, bool in_one_transaction) {
    EventRecorder recorder(app.context().realtime);
    const auto send = [&](const Fix& fix) {
        const http::Reply reply =
            app.call("PUT", "/api/v1/gps/me", app.token_for(fix.user, fix.user), fix.body.dump());
        // A lambda that returns a value cannot use ASSERT, so a refused report is recorded as a
        // failure and its body is still parsed.
        EXPECT_EQ(reply.status, 200) << fix.user << ": " << reply.body;
        return Json::parse(reply.body);
    };
    Outcome outcome;
    if (in_one_transaction) {
        HeldWriter held(app);
        std::vector<std::future<Json>> answers;
        for (const Fix& fix : kFixes) {
            app.clock().set(kStart.plus_seconds(fix.at_seconds));
            // Each call needs its own thread, because it gets no reply until the held writer is
            // released. The fix is copied into the task.
            answers.push_back(std::async(std::launch::async, send, fix));
            held.wait_for_queue(answers.size());  // queued in the order of the list
        }
        // Must come before the answers are collected: none of the queued reports can finish while
        // the writer is held, so get() would wait forever.
        held.release();
        for (auto& answer : answers) outcome.answers.push_back(answer.get());
    } else {
        for (const Fix& fix : kFixes) {
            app.clock().set(kStart.plus_seconds(fix.at_seconds));
            outcome.answers.push_back(send(fix));
        }
    }
    outcome.events = recorder.events();
    // Reports that share a transaction broadcast from separate threads, so their order of arrival
    // says nothing and would make equal runs look different.
    std::sort(outcome.events.begin(), outcome.events.end());
    // Taken before the clock moves on for the listings, so it holds the rows as the reports left
    // them.
    outcome.stored = stored_rows(app);
    // Stale, then Lost, by the time since each report.
    for (const double later : {98.0, 310.0}) {
        // At 98 s the manager's last fix, sent at 6 s, is 92 s old and past the 90 s limit for
        // Stale. At 310 s it is 304 s old and past the 300 s limit for Lost.
        app.clock().set(kStart.plus_seconds(later));
        // std::to_string writes a double with six decimals, so the keys are "listed after
        // 98.000000" and "listed after 310.000000". The test looks them up in that form.
        outcome.stored["listed after " + std::to_string(later)] =
            app.call_json("GET", "/api/v1/gps", app.token_for("dispatcher", "dispatcher"));
    }
    return outcome;
}

class GpsFixBatches : public ::testing::TestWithParam<Backend> {
  protected:
    // Gives each run an app of its own in the same starting state, as the row-by-row comparison
    // needs. The clock is set before seeding, so both apps seed at the same moment.
    std::unique_ptr<TestApp> prepared_app() {
        auto app = std::make_unique<TestApp>(GetParam());
        app->clock().set(kStart);
        app->seed();
        add_context(*app);
        return app;
    }
};

// The run with single reports is checked against values written out by hand. The grouped run then
// only has to equal it, so a new expectation belongs in the first part.
TEST_P(GpsFixBatches, ReportsInOneTransactionGiveTheRowsStatesAndEventsOfReportsOneByOne) {
    TESKAR_REQUIRE_BACKEND(GetParam());
    auto one_by_one_app = prepared_app();
    // Read after the app is prepared, because seeding writes too. The counter is asked by table
    // name alone, without an app, so the test compares before with after and does not expect zero.
    const std::uint64_t order_writes = db::committed_writes(DispatchOrder::table().name());
    const std::uint64_t history_writes = db::committed_writes(GPSHistory::table().name());
    const Outcome one_by_one = report_all(*one_by_one_app, false);
    // Fixes count as writes of their own tables only: the reads that show escalations
    // keep skipping their refresh while officers report.
    EXPECT_EQ(db::committed_writes(DispatchOrder::table().name()), order_writes);
    EXPECT_GT(db::committed_writes(GPSHistory::table().name()), history_writes);

    // Stops here on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(one_by_one.answers.size(), kFixes.size());
    for (std::size_t i = 0; i < kFixes.size(); ++i) {
        SCOPED_TRACE("fix " + std::to_string(i) + " of " + kFixes[i].user);
        const Json& answer = one_by_one.answers[i];
        EXPECT_EQ(answer["state"], kFixes[i].state);
        EXPECT_EQ(answer["outside_geofence"], kFixes[i].outside);
        // The test's clock stands still between setting the time and getting the answer, so the
        // age is exactly zero.
        EXPECT_EQ(answer["age_seconds"], 0.0);
        EXPECT_EQ(answer["received_at"], to_api_text(kStart.plus_seconds(kFixes[i].at_seconds)));
    }
    // 0.006 degrees of latitude on the Earth sphere is 667.2 m.
    EXPECT_NEAR(one_by_one.answers[2]["distance_from_site_m"].get<double>(), 667.2, 0.1);
    EXPECT_TRUE(one_by_one.answers[7]["distance_from_site_m"].is_null());
    EXPECT_EQ(one_by_one.answers[7]["geofence_radius_m"], 500);  // the Dock's default radius
    // Nine reports give nine events, including those that add neither a history point nor an audit
    // row.
    EXPECT_EQ(one_by_one.events.size(), kFixes.size());

    const Json& stored = one_by_one.stored;
    // Only a change of sharing is audited, so nine reports give five rows. The manager's first
    // report has sharing off and changes nothing; sharing starts with the fix at 6 s. The staff
    // reports at 2 s and 4 s find sharing already on.
    EXPECT_EQ(stored["audit"],
              Json({"staff staff GPS sharing started", "supervisor supervisor GPS sharing started",
                    "dispatcher dispatcher GPS sharing started",
                    "manager manager GPS sharing started", "staff staff GPS sharing stopped"}));
    // Shared fixes with both coordinates only; the duplicate counts.
    std::vector<std::string> history;
    // Six of the nine reports leave a point. The manager's refusal at 1 s, the dispatcher's report
    // without coordinates at 5 s and the staff report that turns sharing off at 7 s leave none.
    for (const Json& point : stored["history"])
        history.push_back(point["username"].get<std::string>() + " " +
                          point["received_at"].get<std::string>());
    EXPECT_EQ(history,
              (std::vector<std::string>{
                  "staff 2025-05-01 08:00:00.000000", "staff 2025-05-01 08:00:02.000000",
                  "staff 2025-05-01 08:00:02.000000", "supervisor 2025-05-01 08:00:03.000000",
                  "staff 2025-05-01 08:00:04.000000", "manager 2025-05-01 08:00:06.000000"}));
    std::map<std::string, std::string> later_states;
    for (const Json& location : stored["listed after 98.000000"])
        later_states[location["username"]] = location["state"];
    // The supervisor's fix is 95 s old at this point and would be Stale too, but Off Duty wins
    // over age. Dispatcher never sent coordinates, and the last staff report turned sharing off.
    EXPECT_EQ(later_states["manager"], "Stale");
    EXPECT_EQ(later_states["supervisor"], "Off Duty");
    EXPECT_EQ(later_states["dispatcher"], "Waiting");
    EXPECT_EQ(later_states["staff"], "Not Sharing");

    // A writer that does not group commits would never hold reports together, so there is no
    // second run to compare.
    if (!one_by_one_app->context().batch_writer.groups_commits()) return;
    // The temporary app lives until the end of this statement, which covers the whole of
    // report_all.
    const Outcome grouped = report_all(*prepared_app(), true);
    EXPECT_EQ(grouped.answers, one_by_one.answers);
    EXPECT_EQ(grouped.events, one_by_one.events);
    EXPECT_EQ(grouped.stored, one_by_one.stored);
}

// Refuses manager's history points, so that manager's report fails after it wrote the
// location row.
void refuse_history_of_manager(TestApp& app) {
    // Makes the database itself refuse the second write of a report, so the failure arises in the
    // middle of the transaction. The trigger is committed here so that the sessions serving the
    // requests see it.
    db::Session session(app.engine());
    if (session.dialect() == db::Dialect::Sqlite) {
        // In SQLite, ABORT undoes only the failing statement and leaves the transaction open. The
        // location row written just before would survive unless the report's own work is undone
        // separately.
        session.execute(
            "CREATE TRIGGER refuse_history BEFORE INSERT ON gps_history WHEN NEW.username = "
            "'manager' BEGIN SELECT RAISE(ABORT, 'history refused'); END");
    } else {
        // PostgreSQL triggers call a function, so that is created first. An exception here makes
        // the whole transaction unusable until it is rolled back, at least to a savepoint, which
        // would also hit the other reports in it.
        session.execute(
            "CREATE FUNCTION refuse_history() RETURNS trigger AS $$ BEGIN IF NEW.username = "
            "'manager' THEN RAISE EXCEPTION 'history refused'; END IF; RETURN NEW; END $$ "
            "LANGUAGE plpgsql");
        session.execute(
            "CREATE TRIGGER refuse_history BEFORE INSERT ON gps_history FOR EACH ROW EXECUTE "
            "FUNCTION refuse_history()");
    }
    session.commit();
}

TEST_P(GpsFixBatches, AFailingReportIsRefusedAloneAndTheOthersOfItsTransactionAreAnswered) {
    TESKAR_REQUIRE_BACKEND(GetParam());
    auto app = prepared_app();
    refuse_history_of_manager(*app);
    // Taken before the reports, as the state to which the manager's location row must return.
    const Json before = stored_rows(*app);
    EventRecorder recorder(app->context().realtime);
    const bool grouped = app->context().batch_writer.groups_commits();
    // Stays empty where the writer does not group commits. The reports then run side by side in
    // their own transactions, and the same checks apply to them.
    std::optional<HeldWriter> held;
    if (grouped) held.emplace(*app);
    std::map<std::string, std::future<http::Reply>> replies;
    // Manager is second on purpose: when grouped, one good report is already written in the
    // transaction as the bad one fails, and another follows it.
    for (const char* user : {"staff", "manager", "dispatcher"}) {
        // The user is captured by value, because the loop variable moves on while the thread is
        // still running.
        replies[user] = std::async(std::launch::async, [&, user] {
            return app->call("PUT", "/api/v1/gps/me", app->token_for(user, user), kOutside.dump());
        });
        if (held) held->wait_for_queue(replies.size());
    }
    if (held) held->release();

    const http::Reply refused = replies["manager"].get();
    EXPECT_EQ(refused.status, 500);
    for (const char* user : {"staff", "dispatcher"}) {
        const http::Reply reply = replies[user].get();
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(Json::parse(reply.body)["latitude"], kOutside["latitude"]);
    }
    std::vector<std::string> events;
    for (const Json& event : recorder.events())
        events.push_back(event["entity_id"].get<std::string>() + " " +
                         event["state"].get<std::string>());
    std::sort(events.begin(), events.end());
    // The refused report must not be broadcast either, since listeners would see a position that
    // was never stored.
    EXPECT_EQ(events, (std::vector<std::string>{"dispatcher Live", "staff Live"}));

    const Json after = stored_rows(*app);
    // Gives null for a user without a row, so the comparison for manager also holds if there was
    // no row before the report and none after it.
    const auto location_of = [](const Json& rows, const std::string& user) {
        for (const Json& row : rows["locations"])
            if (row["username"] == user) return row;
        return Json(nullptr);
    };
    // The report wrote this row before its history point was refused, so equality shows that the
    // first write was undone as well.
    EXPECT_EQ(location_of(after, "manager"), location_of(before, "manager"));
    EXPECT_EQ(location_of(after, "staff")["latitude"], kOutside["latitude"]);
    EXPECT_EQ(location_of(after, "dispatcher")["latitude"], kOutside["latitude"]);
    std::vector<std::string> history;
    for (const Json& point : after["history"]) history.push_back(point["username"]);
    std::sort(history.begin(), history.end());
    EXPECT_EQ(history, (std::vector<std::string>{"dispatcher", "staff"}));
    std::vector<std::string> audit = after["audit"];
    std::sort(audit.begin(), audit.end());
    EXPECT_EQ(audit, (std::vector<std::string>{"dispatcher dispatcher GPS sharing started",
                                               "staff staff GPS sharing started"}));
}

TESKAR_ON_BOTH_BACKENDS(Databases, GpsFixBatches);

// Officers report in a loop until the service is killed; every answered fix must be
// stored afterwards. Only a power cut may take back committed fixes (see
// bench/gps_ingest/README.md): a killed process leaves them in the file's log.
TEST(GpsFixDurability, KillingTheServiceDuringABurstLosesNoAnsweredFix) {
    constexpr int kOfficers = 8;
    constexpr long kAnsweredBeforeKill = 400;
    SystemService service;
    for (int i = 0; i < kOfficers; ++i) service.add_user("officer" + std::to_string(i), "staff");

    // Eight threads add to this while the main thread reads it, hence the atomic. The lists below
    // need no lock: the outer vector has its full size before the threads start, each thread
    // appends only to its own list, and the main thread reads them after joining.
    std::atomic<long> answered_total{0};
    std::vector<std::vector<double>> answered(kOfficers);  // latitudes, in order
    std::vector<std::thread> officers;
    for (int i = 0; i < kOfficers; ++i)
        officers.emplace_back([&, i] {
            const std::string name = "officer" + std::to_string(i);
            // The token is signed here with the key shared with the service, so the burst needs no
            // logins.
            HttpRequest request{
                "PUT",
                service.process().url("/api/v1/gps/me"),
                {"Authorization: Bearer " +
                     AccessTokens(shared_signing_key(), 480).create(name, "staff", utc_now()),
                 "Content-Type: application/json"},
                ""};
            for (int n = 1;; ++n) {
                // Gives each fix of an officer its own value that grows with n, so officer 3 sends
                // 3.0001, then 3.0002. A lost, repeated or swapped point then shows up in the
                // comparison below.
                const double latitude = i + n * 1e-4;
                request.body = Json{{"latitude", latitude}, {"longitude", 10.0}}.dump();
                // A fix goes into the list only after its 200 has been read. One that was
                // committed just before the kill but never answered is therefore missing from the
                // list, which the check below allows for.
                if (send_request(request).status != 200) return;  // killed
                answered[static_cast<std::size_t>(i)].push_back(latitude);
                ++answered_total;
            }
        });
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    // The time limit keeps a stalled service from hanging the test; the count is checked once the
    // threads have ended.
    while (answered_total < kAnsweredBeforeKill && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ::kill(service.process().pid(), SIGKILL);
    // The officers stop only when a request fails, so the kill has to come first. The join in turn
    // comes before the first ASSERT, since returning with unjoined threads would end the whole
    // test program.
    for (auto& officer : officers) officer.join();
    ASSERT_GE(answered_total.load(), kAnsweredBeforeKill) << "the burst never got going";

    SqliteFile file(service.database());
    // SQLite answers "ok" only when it finds no damage, so the file has to be whole and not merely
    // readable.
    EXPECT_EQ(file.scalar("PRAGMA integrity_check"), "ok");
    db::Engine engine("sqlite:///" + service.database().string());
    db::Session session(engine, db::TransactionMode::Read);
    for (int i = 0; i < kOfficers; ++i) {
        const std::string name = "officer" + std::to_string(i);
        SCOPED_TRACE(name);
        const std::vector<double>& sent = answered[static_cast<std::size_t>(i)];
        std::vector<double> stored;
        for (const GPSHistory& point : session.query<GPSHistory>()
                                           .where(db::eq(&GPSHistory::username, name))
                                           .order_by(&GPSHistory::id)
                                           .all())
            stored.push_back(point.latitude);
        // Every answered fix, then at most the one that was under way.
        ASSERT_GE(stored.size(), sent.size());
        EXPECT_LE(stored.size(), sent.size() + 1);
        EXPECT_TRUE(std::equal(sent.begin(), sent.end(), stored.begin()));
        const auto location = session.get<GPSLocation>(name);
        ASSERT_TRUE(location && location->latitude);
        // The location row and the history point of a report are committed together, so the newest
        // of each must agree even for the fix that was under way at the kill.
        EXPECT_EQ(*location->latitude, stored.back());
    }
}

}  // namespace
}  // namespace teskar::test
