// The stored escalation refresh of the reads, which is skipped while nothing can have
// changed: levels still move at the first read after a bound is crossed, and any order or
// settings commit of the process makes the next read look again. In process, on a real
// SQLite file and on the test PostgreSQL server, with the test clock.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "app/db/condition.hpp"
#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/settings_tables.hpp"
#include "support/dispatch_rows.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using api::DateTime;
using api::DispatchOrder;
using api::Json;

// The clock is set to this moment in SetUp, so an order made by create() has its age equal to the
// minutes passed to minutes_after_start.
const DateTime kStart = *api::parse_datetime("2026-04-01 09:00:00");

DateTime minutes_after_start(double minutes) { return kStart.plus_seconds(minutes * 60); }

// Every read route that shows stored levels.
const std::vector<std::string> kReads = {"/dispatch", "/dispatch/escalations/summary",
                                         "/dispatch/export/csv", "/dashboard/summary",
                                         "/operations/inbox"};

// The app is built in SetUp rather than in the constructor, so the backend can be checked first.
class EscalationSchedule : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        TESKAR_REQUIRE_BACKEND(GetParam());
        app_.emplace(GetParam());
        app_->seed();
        app_->clock().set(kStart);
        // One token serves the whole test, also after the clock has moved by hours or been set
        // back.
        dispatcher_ = app_->token_for("dispatcher", "dispatcher");
    }

    api::db::Engine& engine() { return app_->engine(); }

    // A failed ASSERT leaves only this helper, not the test that called it, so the path is put in
    // the message to show which read went wrong.
    void read(const std::string& path) {
        const auto reply = app_->call("GET", "/api/v1" + path, dispatcher_);
        ASSERT_EQ(reply.status, 200) << path << ": " << reply.body;
    }
    // Goes through the route, so the order is created at the test clock's time. It uses EXPECT
    // because ASSERT cannot be used in a function that returns a value.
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
    // Looks at the row itself. A read through a route could refresh the level and hide that the
    // read under test had not.
    std::string stored_level(const std::string& id) {
        return stored_order(engine(), id).escalation_level;
    }
    // Counts the audit events for one order. A refresh that finds the same level again must not
    // add to them.
    std::int64_t level_changes(const std::string& id) {
        api::db::Session s(engine(), api::db::TransactionMode::Read);
        return s.query<api::AuditEvent>()
            .where(api::db::eq(&api::AuditEvent::entity_id, id))
            .where(
                api::db::eq(&api::AuditEvent::action, std::string("Dispatch escalation changed")))
            .count();
    }

    std::optional<TestApp> app_;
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
    // The steps build on each other: level and count carry over, and changes is the running total.
    // 7.99 and 19.99 come just before a bound, where the refresh may be skipped, and 8, 10 and 20
    // exactly on one, where it must run.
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
        // The clock moves before the read. Nothing else happens between two steps, so only the
        // time can have caused a new level.
        app_->clock().set(minutes_after_start(step.minutes));
        read(step.read);
        EXPECT_EQ(stored_level(id), step.level);
        EXPECT_EQ(level_changes(id), step.changes);
    }
}

TEST_P(EscalationSchedule, CommitsOfOtherSessionsMakeTheNextReadLookAgain) {
    const std::string id = create();
    app_->clock().set(minutes_after_start(2));
    // After these reads nothing is due before the 8-minute bound, and the clock stays at 2 minutes
    // from here on. Any later change of level must come from a commit being noticed.
    for (const std::string& path : kReads) read(path);
    ASSERT_EQ(stored_level(id), "None");

    struct Case {
        std::string name;
        std::function<void(api::db::Session&)> write;
        std::string level;
    };
    // The cases add up, in this order. A threshold of 2 makes the 2-minute-old order Overdue, with
    // Critical only at 4. Emergency then has a threshold of 1, so the same age is Critical.
    // Switching escalation off brings it back to None.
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
             // Plain SQL does not pass through the update call for rows, so this shows that the
             // commit itself is what counts.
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
        // The last case left escalation off, and the late order could not get a level until it is
        // on again. It is 32 minutes old by now, past the highest Critical bound for a new order,
        // 20 minutes.
        s.execute("UPDATE dispatch_escalation_settings SET enabled = :on", {true});
        s.commit();
    }
    read("/dashboard/summary");
    EXPECT_EQ(stored_level("DSP-T-LATE"), "Critical");
}

// Readers hammer the routes while another thread stores late orders and reads right after
// each commit: its read must see every order it stored escalated.
TEST_P(EscalationSchedule, AReadAfterACommitSeesItWhileOtherReadsRace) {
    // The orders stored below start 30 minutes before kStart, so at this moment they are 31
    // minutes old and Critical at their first refresh.
    app_->clock().set(minutes_after_start(1));
    read("/dispatch");
    std::atomic<bool> stop{false};
    // The readers only count their failures, and the main thread checks the total after they have
    // ended.
    std::atomic<int> failed_reads{0};
    std::vector<std::thread> readers;
    // r is captured by value because the loop changes it while the threads run. It goes from 0 to
    // 3, so the readers use the first four paths of kReads.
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
        // Sent after the commit of store_orders has returned. A refresh that another reader began
        // before that commit must not let this read skip its own.
        const Json summary =
            app_->call_json("GET", "/api/v1/dispatch/escalations/summary", dispatcher_);
        EXPECT_EQ(stored_level(id), "Critical") << id;
        // At least i, as the orders of the earlier rounds stay Critical and others may be present.
        EXPECT_GE(summary.at("critical").get<int>(), i) << id;
    }
    // Must come before the joins, since the readers loop until they see it.
    stop = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(failed_reads.load(), 0);
    // Several reads may find the same late order at once, yet its move to Critical must be
    // recorded exactly once.
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(level_changes("DSP-T-RACE-" + std::to_string(i)), 1) << i;
}

// Runs every test on both backends and puts the backend's name in the test name in place of an
// index.
INSTANTIATE_TEST_SUITE_P(Backends, EscalationSchedule,
                         ::testing::Values(Backend::Sqlite, Backend::Postgresql),
                         [](const auto& info) { return backend_name(info.param); });

}  // namespace
}  // namespace teskar::test
