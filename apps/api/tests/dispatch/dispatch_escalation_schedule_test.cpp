// The stored escalation refresh of the reads, which is skipped while nothing can have
// changed: levels still move at the first read after a bound is crossed, any order or
// settings commit of the process makes the next read look again, and so do the writes
// of another program. In process, on a real SQLite file and on the test PostgreSQL
// server, with the test clock.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <latch>
#include <thread>

#include "app/db/condition.hpp"
#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/settings_tables.hpp"
#include "app/services/dispatch/escalation_schedule.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_templates.hpp"
#include "support/db_test_database.hpp"
#include "support/dispatch_rows.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using api::DateTime;
using api::DispatchOrder;
using api::Json;

const DateTime kStart = *api::parse_datetime("2026-04-01 09:00:00");

DateTime minutes_after_start(double minutes) { return kStart.plus_seconds(minutes * 60); }

// Every read route that shows stored levels.
const std::vector<std::string> kReads = {"/dispatch", "/dispatch/escalations/summary",
                                         "/dispatch/export/csv", "/dashboard/summary",
                                         "/operations/inbox"};

class EscalationSchedule : public SeededAppTest {
  protected:
    void SetUp() override {
        SeededAppTest::SetUp();
        if (!app_) return;
        app_->clock().set(kStart);
        dispatcher_ = app_->token_for("dispatcher", "dispatcher");
    }

    api::db::Engine& engine() { return app_->engine(); }

    void read(const std::string& path) {
        const auto reply = app_->call("GET", "/api/v1" + path, dispatcher_);
        ASSERT_EQ(reply.status, 200) << path << ": " << reply.body;
    }
    std::string create(const std::string& priority = "Routine") {
        const Json body = {{"priority", priority},
                           {"site", "North Gate"},
                           {"title", "Fence breach"},
                           {"assigned_to", "staff"},
                           {"assignment_override_reason", "test"}};
        const auto reply = app_->call("POST", "/api/v1/dispatch", dispatcher_, body.dump());
        EXPECT_EQ(reply.status, 201) << reply.body;
        return Json::parse(reply.body).at("dispatch_id");
    }
    std::string stored_level(const std::string& id) {
        return stored_order(engine(), id).escalation_level;
    }
    std::int64_t level_changes(const std::string& id) {
        api::db::Session s(engine(), api::db::TransactionMode::Read);
        return s.query<api::AuditEvent>()
            .where(api::db::eq(&api::AuditEvent::entity_id, id))
            .where(
                api::db::eq(&api::AuditEvent::action, std::string("Dispatch escalation changed")))
            .count();
    }

    std::string dispatcher_;
};

TEST_P(EscalationSchedule, ALevelMovesAtTheFirstReadAfterItsBoundWithNoWriteBetween) {
    const std::string id = create();  // Routine, New: Watch at 8 min, Overdue 10, Critical 20
    struct Step {
        double minutes;
        std::string read;
        std::string level;
        std::int64_t changes;
    };
    const std::vector<Step> steps = {
        {0, "/dispatch", "None", 0},
        {7.99, "/dashboard/summary", "None", 0},
        {7.99, "/operations/inbox", "None", 0},
        {8, "/dispatch/escalations/summary", "Watch", 1},
        {9.5, "/dispatch", "Watch", 1},
        {9.5, "/dispatch/" + id, "Watch", 1},
        {10, "/operations/inbox", "Overdue", 2},
        {19.99, "/dispatch/export/csv", "Overdue", 2},
        {20, "/dashboard/summary", "Critical", 3},
        {400, "/dispatch", "Critical", 3},  // no bound after Critical
        // A clock set back asks again: the levels of that moment are lower.
        {9, "/dispatch", "Watch", 4},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.minutes << " min, " << step.read);
        app_->clock().set(minutes_after_start(step.minutes));
        read(step.read);
        EXPECT_EQ(stored_level(id), step.level);
        EXPECT_EQ(level_changes(id), step.changes);
    }
}

TEST_P(EscalationSchedule, CommitsOfOtherSessionsMakeTheNextReadLookAgain) {
    const std::string id = create();
    app_->clock().set(minutes_after_start(2));
    for (const std::string& path : kReads) read(path);
    ASSERT_EQ(stored_level(id), "None");

    struct Case {
        std::string name;
        std::function<void(api::db::Session&)> write;
        std::string level;
    };
    const std::vector<Case> cases = {
        {"a threshold lowered in the settings row",
         [](api::db::Session& s) {
             auto row = s.get<api::DispatchEscalationSettings>(std::int64_t{1}).value();
             row.thresholds["Routine"]["acknowledge"] = 2;
             s.update(row);
         },
         "Overdue"},
        {"the order's priority raised",
         [&](api::db::Session& s) {
             DispatchOrder order = s.get<DispatchOrder>(id).value();
             order.priority = "Emergency";
             s.update(order);
         },
         "Critical"},
        {"escalation turned off in hand-written SQL",
         [](api::db::Session& s) {
             s.execute("UPDATE dispatch_escalation_settings SET enabled = :off", {false});
         },
         "None"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        api::db::Session s(engine());
        c.write(s);
        s.commit();
        read("/dispatch/escalations/summary");
        EXPECT_EQ(stored_level(id), c.level);
    }
    // An order stored by another session that is already late.
    store_orders(engine(), {order_row("DSP-T-LATE", "New", minutes_after_start(-30), "staff")});
    {
        api::db::Session s(engine());
        s.execute("UPDATE dispatch_escalation_settings SET enabled = :on", {true});
        s.commit();
    }
    read("/dashboard/summary");
    EXPECT_EQ(stored_level("DSP-T-LATE"), "Critical");
}

// Readers hammer the routes while another thread stores late orders and reads right after
// each commit: its read must see every order it stored escalated.
TEST_P(EscalationSchedule, AReadAfterACommitSeesItWhileOtherReadsRace) {
    app_->clock().set(minutes_after_start(1));
    read("/dispatch");
    std::atomic<bool> stop{false};
    std::atomic<int> failed_reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&, r] {
            while (!stop)
                if (app_->call("GET", "/api/v1" + kReads[r % kReads.size()], dispatcher_).status !=
                    200)
                    ++failed_reads;
        });
    for (int i = 1; i <= 12; ++i) {
        const std::string id = "DSP-T-RACE-" + std::to_string(i);
        store_orders(engine(), {order_row(id, "New", minutes_after_start(-30), "staff")});
        const Json summary =
            app_->call_json("GET", "/api/v1/dispatch/escalations/summary", dispatcher_);
        EXPECT_EQ(stored_level(id), "Critical") << id;
        EXPECT_GE(summary.at("critical").get<int>(), i) << id;
    }
    stop = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(failed_reads.load(), 0);
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(level_changes("DSP-T-RACE-" + std::to_string(i)), 1) << i;
}

// `sql` run on the engine's database by a connection of its own, as another program
// would: no session of this process counts its commit.
void run_as_another_program(api::db::Engine& engine, const std::string& sql) {
    if (engine.dialect() == api::db::Dialect::Sqlite) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(engine.sqlite_path().c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 10000);
        char* error = nullptr;
        const int status = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(status, SQLITE_OK) << message << ": " << sql;
        return;
    }
    api::db::Session s(engine, api::db::TransactionMode::Read);
    const std::string url = with_database(
        test_postgres_url(), s.scalar<std::string>("SELECT current_database()").value());
    PGconn* connection = PQconnectdb(url.c_str());
    ASSERT_EQ(PQstatus(connection), CONNECTION_OK) << PQerrorMessage(connection);
    PGresult* result = PQexec(connection, sql.c_str());
    const bool done = PQresultStatus(result) == PGRES_COMMAND_OK;
    const std::string message = PQerrorMessage(connection);
    PQclear(result);
    PQfinish(connection);
    ASSERT_TRUE(done) << message << ": " << sql;
}

std::string sql_time(DateTime moment) { return "'" + api::to_storage_text(moment) + "'"; }

// One order's answer in GET /dispatch.
Json listed(const Json& list, const std::string& id) {
    for (const Json& answer : list)
        if (answer.at("dispatch_id") == id) return answer;
    ADD_FAILURE() << id << " is not listed";
    return Json::object();
}

// Orders at North Gate, created at kStart: DSP-A and DSP-B new (Routine: Watch at 8 min,
// Overdue 10, Critical 20), DSP-DONE completed. Each write is another program's, after a
// read that found the levels of the moment; the next read must see it.
TEST_P(EscalationSchedule, AnotherProgramsWritesShowAtTheNextRead) {
    const DateTime late_stamp = *api::parse_datetime("2100-01-01 00:00:00");
    const DateTime early_stamp = *api::parse_datetime("2000-01-01 00:00:00");
    struct Case {
        std::string name;
        double minutes;
        std::string sql;
        std::string id;
        std::string stored;    // its stored level after the read
        std::int64_t changes;  // level changes audited by that read
        std::string listed;    // the level and timer of its answer
        std::string timer;
    };
    const std::string disabled = GetParam() == Backend::Sqlite ? "0" : "false";
    const std::string settings = "UPDATE dispatch_escalation_settings SET ";
    const std::string orders = "UPDATE dispatch_orders SET ";
    const std::vector<Case> cases = {
        {"a threshold lowered", 9,
         settings + "thresholds = '{\"Routine\": {\"acknowledge\": 5}}' WHERE id = 1", "DSP-A",
         "Overdue", 1, "Overdue", "4 min overdue"},
        {"escalation turned off", 9, settings + "enabled = " + disabled + " WHERE id = 1", "DSP-A",
         "None", 1, "None", "Disabled"},
        {"Watch begun later", 9, settings + "watch_percent = 95 WHERE id = 1", "DSP-A", "None", 1,
         "None", "1 min remaining"},
        // Read as 80 %: Watch at 8 min, not at once.
        {"a watch share of 0", 2, settings + "watch_percent = 0 WHERE id = 1", "DSP-A", "None", 0,
         "None", "8 min remaining"},
        {"the priority raised", 9,
         orders + "priority = 'Emergency', last_updated = " + sql_time(late_stamp) +
             " WHERE dispatch_id = 'DSP-A'",
         "DSP-A", "Critical", 1, "Critical", "8 min overdue"},
        {"a finished order reopened", 9,
         orders + "status = 'New', last_updated = " + sql_time(late_stamp) +
             " WHERE dispatch_id = 'DSP-DONE'",
         "DSP-DONE", "Watch", 1, "Watch", "1 min remaining"},
        // The latest change stays DSP-B's and the number of active orders stays two: only
        // the count of each status shows the move.
        {"an order moved on, stamped earlier than the latest change", 9,
         orders + "status = 'Acknowledged', acknowledged_at = " + sql_time(minutes_after_start(9)) +
             ", last_updated = " + sql_time(early_stamp) + " WHERE dispatch_id = 'DSP-A'",
         "DSP-A", "None", 1, "None", "15 min remaining"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app_.emplace(GetParam());
        app_->seed();
        app_->clock().set(minutes_after_start(c.minutes));
        dispatcher_ = app_->token_for("dispatcher", "dispatcher");
        store_orders(engine(), {order_row("DSP-A", "New", kStart, "staff"),
                                order_row("DSP-B", "New", kStart, "staff"),
                                order_row("DSP-DONE", "Completed", kStart, "staff")});
        // The first read stores the levels; the second finds nothing to change, after
        // which only the look can see what another program writes.
        read("/dispatch");
        read("/dispatch");
        const std::int64_t changes_before = level_changes(c.id);
        run_as_another_program(engine(), c.sql);

        const Json list = app_->call_json("GET", "/api/v1/dispatch", dispatcher_);
        EXPECT_EQ(stored_level(c.id), c.stored);
        EXPECT_EQ(level_changes(c.id), changes_before + c.changes);
        EXPECT_EQ(listed(list, c.id).at("escalation_level"), c.listed);
        EXPECT_EQ(listed(list, c.id).at("escalation_timer"), c.timer);
        // The next read finds that pass current and keeps its settings.
        EXPECT_EQ(app_->call_json("GET", "/api/v1/dispatch", dispatcher_), list);
        EXPECT_EQ(level_changes(c.id), changes_before + c.changes);
    }
}

// While nothing changes, reads run no pass: they write nothing and answer the same, and
// an edit that is neither counted by this process nor stamps `last_updated` stays out
// of the stored levels until the next bound the last pass knew of.
TEST_P(EscalationSchedule, UnchangedDataIsNotReadAgain) {
    store_orders(engine(), {order_row("DSP-A", "New", kStart, "staff")});
    app_->clock().set(minutes_after_start(2));
    const auto first = app_->call("GET", "/api/v1/dispatch", dispatcher_);
    ASSERT_EQ(first.status, 200);
    const DateTime stamped = stored_order(engine(), "DSP-A").last_updated;
    EXPECT_EQ(app_->call("GET", "/api/v1/dispatch", dispatcher_).body, first.body);
    EXPECT_EQ(stored_order(engine(), "DSP-A").last_updated, stamped);

    run_as_another_program(
        engine(), "UPDATE dispatch_orders SET priority = 'Emergency' WHERE dispatch_id = 'DSP-A'");
    // Its answer shows the state of the row as read now; the stored level is the last pass's.
    Json list = app_->call_json("GET", "/api/v1/dispatch", dispatcher_);
    EXPECT_EQ(listed(list, "DSP-A").at("escalation_level"), "Critical");
    EXPECT_EQ(stored_level("DSP-A"), "None");
    EXPECT_EQ(level_changes("DSP-A"), 0);

    app_->clock().set(minutes_after_start(7.99));
    read("/dispatch/escalations/summary");
    EXPECT_EQ(stored_level("DSP-A"), "None");
    app_->clock().set(minutes_after_start(8));  // Routine's Watch bound
    read("/dispatch/escalations/summary");
    EXPECT_EQ(stored_level("DSP-A"), "Critical");
    EXPECT_EQ(level_changes("DSP-A"), 1);
}

// Two services on one PostgreSQL database whose reads refresh at the same moment: each
// level change is stored and audited once.
TEST(EscalationSchedulePostgresql, TwoServicesRefreshingAtOnceAuditEachChangeOnce) {
    TESKAR_REQUIRE_BACKEND(Backend::Postgresql);
    TestDatabase database(Backend::Postgresql, Schema::AllTables);
    api::dispatch::EscalationSchedule services[2];
    const int rounds = 8;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE(round);
        const std::string id = "DSP-T-" + std::to_string(round);
        // Late at once: Critical after 20 minutes.
        store_orders(database.engine(), {order_row(id, "New", kStart, "staff")});
        const DateTime now = minutes_after_start(30 + round);
        std::latch start(2);
        const auto read = [&](api::dispatch::EscalationSchedule& schedule) {
            api::db::Session s(database.engine(), api::db::TransactionMode::Read);
            start.arrive_and_wait();
            schedule.refresh(s, now);
            s.commit();
        };
        std::thread first(read, std::ref(services[0]));
        std::thread second(read, std::ref(services[1]));
        first.join();
        second.join();
        EXPECT_EQ(stored_order(database.engine(), id).escalation_level, "Critical");
    }
    api::db::Session s(database.engine(), api::db::TransactionMode::Read);
    for (int round = 1; round <= rounds; ++round)
        EXPECT_EQ(
            s.query<api::AuditEvent>()
                .where(api::db::eq(&api::AuditEvent::entity_id, "DSP-T-" + std::to_string(round)))
                .count(),
            1)
            << round;
}

TESKAR_ON_BOTH_BACKENDS(Backends, EscalationSchedule);

}  // namespace
}  // namespace teskar::test
