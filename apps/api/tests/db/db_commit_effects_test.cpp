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
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"
#include "support/dispatch_rows.hpp"

namespace teskar::test {
namespace {

using namespace api;
using db::Session;

const DateTime kCreated = *parse_datetime("2026-04-01 09:00:00");

class DbCommitEffects : public BackendDatabaseTest<Schema::None> {
  protected:
    // The fixture asks for no schema, so the tables have to be created here before the first order
    // can be stored. If the base class leaves database_ empty there is nothing to prepare, and
    // returning early keeps the dereference away from it.
    void SetUp() override {
        BackendDatabaseTest::SetUp();
        if (!database_) return;
        data_model::create_missing_tables(database_->engine());
        store_orders(engine(), {order_row("DSP-T-1", "New", kCreated, "amy")});
    }
    db::Engine& engine() { return database_->engine(); }
    // The count is looked up by table name alone, with no engine passed. SetUp has also written an
    // order by the time a test starts, so tests compare against a value read beforehand and never
    // against an absolute number.
    static std::uint64_t order_commits() {
        return db::committed_writes(DispatchOrder::table().name());
    }
    static std::uint64_t audit_commits() {
        return db::committed_writes(AuditEvent::table().name());
    }
};

// The cases share one database and run in list order. "remove" needs the DSP-T-2 that "add"
// committed, and "query remove_all" deletes the DSP-T-3 that "add_if_absent" committed, so moving
// a case can break a later one.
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
             // The statement names only dispatch_orders, yet the audit count is expected to rise
             // by one as well.
             s.execute("UPDATE dispatch_orders SET title = :title", {std::string("Gate")});
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read afresh for each case, because the commits of earlier cases have already raised both
        // counts.
        const std::uint64_t orders = order_commits();
        const std::uint64_t audits = audit_commits();
        Session s(engine());
        c.write(s);
        // The write has run but is not committed. A count raised this early could let a reader
        // reload the old rows and then notice no change when the commit lands.
        EXPECT_EQ(order_commits(), orders) << "counted before the commit";
        s.commit();
        EXPECT_EQ(order_commits(), orders + 1);
        EXPECT_EQ(audit_commits(), audits + (c.counts_for_audit ? 1 : 0));
    }
}

TEST_P(DbCommitEffects, RolledBackAndReadOnlyTransactionsCountNothing) {
    // One starting value serves all three blocks below, so the check at the end covers them
    // together.
    const std::uint64_t orders = order_commits();
    {
        Session s(engine());
        DispatchOrder row = s.get<DispatchOrder>(std::string("DSP-T-1")).value();
        row.title = "Dropped";
        s.update(row);
        s.rollback();
        // The session is used again after its rollback, and this second update is dropped when the
        // session goes out of scope without a commit.
        row.title = "Dropped with the session";
        s.update(row);
    }
    {
        Session s(engine(), db::TransactionMode::Read);
        // The single order is the one from SetUp. Committing a session that only read must leave
        // the count alone.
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

TESKAR_ON_BOTH_BACKENDS(Backends, DbCommitEffects);

}  // namespace
}  // namespace teskar::test
