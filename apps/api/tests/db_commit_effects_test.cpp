// What a session's commit leaves behind besides its rows: the per-table commit counts
// that readers use to know nothing changed, and a connection that syncs every later
// commit again after one that only waited for the log. Real SQLite files and the test
// PostgreSQL server.
#include <gtest/gtest.h>

#include <functional>

#include "app/data_model/tables.hpp"
#include "app/db/committed_writes.hpp"
#include "app/db/condition.hpp"
#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/gps.hpp"
#include "support/db_test_database.hpp"
#include "support/dispatch_rows.hpp"

namespace teskar::test {
namespace {

using namespace api;
using db::Session;

const DateTime kCreated = *parse_datetime("2026-04-01 09:00:00");

class DbCommitEffects : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        TESKAR_REQUIRE_BACKEND(GetParam());
        database_.emplace(GetParam());
        data_model::create_missing_tables(database_->engine());
        store_orders(engine(), {order_row("DSP-T-1", "New", kCreated, "amy")});
    }
    db::Engine& engine() { return database_->engine(); }
    static std::uint64_t order_commits() {
        return db::committed_writes(DispatchOrder::table().name());
    }
    static std::uint64_t audit_commits() {
        return db::committed_writes(AuditEvent::table().name());
    }

    std::optional<TestDatabase> database_;
};

TEST_P(DbCommitEffects, EveryKindOfWriteCountsForItsTableOnceCommitted) {
    struct Case {
        std::string name;
        std::function<void(Session&)> write;
        bool counts_for_audit;  // hand-written SQL counts for every table
    };
    const std::vector<Case> cases = {
        {"add",
         [](Session& s) {
             DispatchOrder row = order_row("DSP-T-2", "New", kCreated, "amy");
             s.add(row);
         },
         false},
        {"add_if_absent",
         [](Session& s) {
             DispatchOrder row = order_row("DSP-T-3", "New", kCreated, "amy");
             s.add_if_absent(row);
         },
         false},
        {"update",
         [](Session& s) {
             DispatchOrder row = s.get<DispatchOrder>(std::string("DSP-T-1")).value();
             row.priority = "Urgent";
             s.update(row);
         },
         false},
        {"update_columns",
         [](Session& s) {
             DispatchOrder row = s.get<DispatchOrder>(std::string("DSP-T-1")).value();
             row.escalation_level = "Watch";
             s.update_columns(row, &DispatchOrder::escalation_level);
         },
         false},
        {"remove",
         [](Session& s) { s.remove(s.get<DispatchOrder>(std::string("DSP-T-2")).value()); }, false},
        {"query remove_all",
         [](Session& s) {
             s.query<DispatchOrder>()
                 .where(db::eq(&DispatchOrder::dispatch_id, std::string("DSP-T-3")))
                 .remove_all();
         },
         false},
        {"hand-written SQL",
         [](Session& s) {
             s.execute("UPDATE dispatch_orders SET title = :title", {std::string("Gate")});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t orders = order_commits();
        const std::uint64_t audits = audit_commits();
        Session s(engine());
        c.write(s);
        EXPECT_EQ(order_commits(), orders) << "counted before the commit";
        s.commit();
        EXPECT_EQ(order_commits(), orders + 1);
        EXPECT_EQ(audit_commits(), audits + (c.counts_for_audit ? 1 : 0));
    }
}

TEST_P(DbCommitEffects, RolledBackAndReadOnlyTransactionsCountNothing) {
    const std::uint64_t orders = order_commits();
    {
        Session s(engine());
        DispatchOrder row = s.get<DispatchOrder>(std::string("DSP-T-1")).value();
        row.title = "Dropped";
        s.update(row);
        s.rollback();
        row.title = "Dropped with the session";
        s.update(row);
    }
    {
        Session s(engine(), db::TransactionMode::Read);
        EXPECT_EQ(s.query<DispatchOrder>().count(), 1);
        s.commit();
    }
    {
        // Another table's commit.
        Session s(engine());
        GPSHistory point{.username = "amy", .latitude = 1, .longitude = 2};
        s.add(point);
        s.commit();
    }
    EXPECT_EQ(order_commits(), orders);
}

// One connection in the pool, so that the next session gets the connection that the
// log-only commit used.
class DbLogCommits : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        TESKAR_REQUIRE_BACKEND(GetParam());
        database_.emplace(GetParam());
        db::PoolOptions options = db::default_pool_options(database_->engine().dialect());
        options.pool_size = 1;
        options.max_overflow = 0;
        engine_ = database_->new_engine(options);
        data_model::create_missing_tables(*engine_);
    }
    // What the connection's next write transaction would commit with.
    std::string sync_setting(Session& s) {
        if (engine_->dialect() == db::Dialect::Sqlite)
            return std::to_string(*s.scalar<std::int64_t>("PRAGMA synchronous"));
        return *s.scalar<std::string>("SHOW synchronous_commit");
    }
    void write(Session& s, const std::string& id) {
        DispatchOrder row = order_row(id, "New", kCreated, "amy");
        s.add(row);
    }

    std::optional<TestDatabase> database_;
    std::unique_ptr<db::Engine> engine_;
};

TEST_P(DbLogCommits, OnlyTheChosenTransactionSkipsTheDisk) {
    const bool sqlite = engine_->dialect() == db::Dialect::Sqlite;
    const std::string full = sqlite ? "2" : "on";
    {
        Session logged(*engine_);
        logged.set_commit_wait(db::CommitWait::Log);
        write(logged, "DSP-T-LOG-1");
        // SQLite: set for the transaction before it began; PostgreSQL: for it alone.
        EXPECT_EQ(sync_setting(logged), sqlite ? "1" : "off");
        logged.commit();
        write(logged, "DSP-T-LOG-2");  // the choice stays with the session
        logged.rollback();
    }
    {
        Session next(*engine_);
        EXPECT_EQ(sync_setting(next), full);
        write(next, "DSP-T-DISK");
        EXPECT_EQ(sync_setting(next), full);
        next.commit();
    }
    Session read(*engine_, db::TransactionMode::Read);
    EXPECT_EQ(read.query<DispatchOrder>().count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, DbCommitEffects,
                         ::testing::Values(Backend::Sqlite, Backend::Postgresql),
                         [](const auto& info) { return backend_name(info.param); });
INSTANTIATE_TEST_SUITE_P(Backends, DbLogCommits,
                         ::testing::Values(Backend::Sqlite, Backend::Postgresql),
                         [](const auto& info) { return backend_name(info.param); });

}  // namespace
}  // namespace teskar::test
