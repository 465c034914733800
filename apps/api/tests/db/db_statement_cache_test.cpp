#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/db/errors.hpp"
#include "app/db/session.hpp"
#include "app/db/statement.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"

namespace teskar::test {
namespace {

using namespace api;
using db::Session;
using db::Value;

const std::string kInsert = "INSERT INTO ledger (id, label, amount) VALUES (:id, :label, :amount)";
const std::string kById = "SELECT label, amount FROM ledger WHERE id = :id";

// One pooled connection, so every session below runs on the same kept statements.
class DbStatementCache : public BackendDatabaseTest<Schema::None> {
  protected:
    void SetUp() override {
        BackendDatabaseTest::SetUp();
        if (!database_) return;
        engine_ = database_->new_engine(db::PoolOptions{.pool_size = 1, .max_overflow = 0});
        Session s(*engine_);
        s.execute(
            "CREATE TABLE ledger (id INTEGER PRIMARY KEY, label TEXT, "
            "amount DOUBLE PRECISION)");
        s.commit();
    }

    void insert(std::int64_t id, Value label, Value amount) {
        Session s(*engine_);
        s.execute(kInsert, {Value{id}, std::move(label), std::move(amount)});
        s.commit();
    }
    std::vector<Value> row(std::int64_t id) {
        Session s(*engine_, db::TransactionMode::Read);
        const db::ResultSet result = s.select(kById, {Value{id}});
        return result.rows.empty() ? std::vector<Value>{} : result.rows.front();
    }
    // The kept statement for `sql` on the pool's one connection.
    const void* kept(const std::string& sql) {
        db::PooledConnection connection = engine_->connect();
        return &connection.statements().prepared(sql);
    }
    std::int64_t backend_pid() {
        Session s(*engine_, db::TransactionMode::Read);
        return *s.scalar<std::int64_t>("SELECT pg_backend_pid()");
    }

    std::unique_ptr<db::Engine> engine_;
};

TEST_P(DbStatementCache, AKeptStatementRunsAgainWithNewValuesOfAnyKind) {
    struct Case {
        std::int64_t id;
        Value label, amount;
        Value stored_label, stored_amount;
    };
    const std::vector<Case> cases{
        {1, Value{std::string("north gate")}, Value{1.5}, Value{std::string("north gate")},
         Value{1.5}},
        {2, Value{}, Value{}, Value{}, Value{}},
        {3, Value{std::string("")}, Value{std::int64_t{7}}, Value{std::string("")}, Value{7.0}},
        {4, Value{std::string("it's \"quoted\"")}, Value{-0.25},
         Value{std::string("it's \"quoted\"")}, Value{-0.25}},
        {5, Value{std::string("after the nulls")}, Value{}, Value{std::string("after the nulls")},
         Value{}},
    };
    for (const Case& c : cases) insert(c.id, c.label, c.amount);
    const void* insert_statement = kept(kInsert);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::vector<Value> cells = row(c.id);
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cells[0], c.stored_label);
        EXPECT_EQ(cells[1], c.stored_amount);
    }
    EXPECT_TRUE(row(99).empty());
    // Every run above used the one statement prepared at the first.
    EXPECT_EQ(kept(kInsert), insert_statement);
    if (GetParam() == Backend::Postgresql) {
        Session s(*engine_, db::TransactionMode::Read);
        EXPECT_EQ(s.scalar<std::int64_t>(
                      "SELECT count(*) FROM pg_prepared_statements WHERE statement LIKE "
                      "'INSERT INTO ledger%'"),
                  1);
    }
}

TEST_P(DbStatementCache, AKeptStatementRunsAgainAfterAnErrorOnItsConnection) {
    insert(1, Value{std::string("first")}, Value{1.0});
    // The kept insert fails on the duplicate key, then runs again with a new one.
    EXPECT_THROW(insert(1, Value{std::string("again")}, Value{2.0}), db::IntegrityError);
    insert(2, Value{std::string("second")}, Value{2.0});
    EXPECT_EQ(row(2).at(0), Value{std::string("second")});

    // A statement that fails inside a transaction, then a rollback: the kept read and
    // insert still work afterwards, and nothing of the rolled-back work stays.
    {
        Session s(*engine_);
        s.execute(kInsert, {Value{std::int64_t{3}}, Value{std::string("rolled back")}, Value{}});
        EXPECT_THROW(
            s.execute(kInsert, {Value{std::int64_t{1}}, Value{std::string("dup")}, Value{}}),
            db::IntegrityError);
        EXPECT_THROW(s.select("SELECT no_such_column FROM ledger"), db::DatabaseError);
        s.rollback();
    }
    EXPECT_TRUE(row(3).empty());
    insert(3, Value{std::string("third")}, Value{3.0});
    EXPECT_EQ(row(3).at(0), Value{std::string("third")});
    EXPECT_EQ(row(1).at(0), Value{std::string("first")});
}

TEST_P(DbStatementCache, AReplacedConnectionPreparesItsStatementsAgain) {
    insert(1, Value{std::string("first")}, Value{1.0});
    {
        db::PooledConnection connection = engine_->connect();
        EXPECT_GT(connection.statements().size(), 0u);
        connection.discard();
    }
    EXPECT_EQ(row(1).at(0), Value{std::string("first")});
    {
        db::PooledConnection connection = engine_->connect();
        // SQLite: BEGIN, the read, COMMIT; a PostgreSQL read runs without a transaction.
        EXPECT_EQ(connection.statements().size(), GetParam() == Backend::Sqlite ? 3u : 1u);
    }
    insert(2, Value{std::string("second")}, Value{2.0});
    EXPECT_EQ(row(2).at(0), Value{std::string("second")});
}

// A connection used a moment ago is handed out without a round trip; one whose server
// process was ended meanwhile is still found dead and replaced at the next checkout.
TEST(DbStatementCachePostgresql, TheCheckoutAfterTheServerEndedTheConnectionWorks) {
    TESKAR_REQUIRE_BACKEND(Backend::Postgresql);
    TestDatabase database(Backend::Postgresql);
    auto engine = database.new_engine(db::PoolOptions{
        .pool_size = 1, .max_overflow = 0, .check_after_idle = std::chrono::minutes(10)});
    auto pid = [&] {
        Session s(*engine, db::TransactionMode::Read);
        return *s.scalar<std::int64_t>("SELECT pg_backend_pid()");
    };
    const std::int64_t first = pid();
    ASSERT_EQ(pid(), first);
    {
        db::Engine killer(database.url());
        Session s(killer);
        ASSERT_TRUE(*s.scalar<bool>("SELECT pg_terminate_backend(:pid)", {Value{first}}));
        s.commit();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            Session check(killer, db::TransactionMode::Read);
            if (check.scalar<std::int64_t>("SELECT count(*) FROM pg_stat_activity WHERE pid = :pid",
                                           {Value{first}}) == 0)
                break;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the backend did not end";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::int64_t second = 0;
    ASSERT_NO_THROW(second = pid());
    EXPECT_NE(second, first);
}

TEST_P(DbStatementCache, ASchemaChangeDropsTheKeptStatementsThatDependOnIt) {
    insert(1, Value{std::string("first")}, Value{1.0});
    const std::string all = "SELECT * FROM ledger WHERE id = :id";
    auto columns = [&] {
        Session s(*engine_, db::TransactionMode::Read);
        return s.select(all, {Value{std::int64_t{1}}}).columns;
    };
    EXPECT_EQ(columns().size(), 3u);

    // The change comes from another engine's connection, as the runtime upgrade's does.
    auto other = database_->new_engine(db::PoolOptions{.pool_size = 1, .max_overflow = 0});
    {
        Session s(*other);
        s.execute("ALTER TABLE ledger ADD COLUMN note TEXT");
        s.commit();
    }
    // SQLite's first statement after another connection's change may still list the old
    // columns (it re-reads the schema when it steps); PostgreSQL refuses a kept plan
    // whose columns changed, so this read fails there unless the statement was dropped.
    columns();
    EXPECT_EQ(columns(), (std::vector<std::string>{"id", "label", "amount", "note"}));
    {
        db::PooledConnection connection = engine_->connect();
        // Prepared again: SQLite's BEGIN, the read, ROLLBACK; PostgreSQL's read alone.
        EXPECT_EQ(connection.statements().size(), GetParam() == Backend::Sqlite ? 3u : 1u);
    }
    EXPECT_EQ(row(1).at(0), Value{std::string("first")});
}

TESKAR_ON_BOTH_BACKENDS(Backends, DbStatementCache);

}  // namespace
}  // namespace teskar::test
