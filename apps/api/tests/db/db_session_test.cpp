#include <gtest/gtest.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/db/statement.hpp"
#include "app/models/gps.hpp"
#include "app/models/push_device.hpp"
#include "app/models/settings_tables.hpp"
#include "app/models/user.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"

namespace teskar::test {
namespace {

using namespace api;
using db::Session;

GPSHistory point(const std::string& user, double latitude) {
    return GPSHistory{.username = user, .latitude = latitude, .longitude = 2.0};
}

std::int64_t stored_points_in(db::Engine& engine) {
    Session s(engine);
    return s.query<GPSHistory>().count();
}

class DbSession : public BackendDatabaseTest<Schema::AllTables> {
  protected:
    std::int64_t stored_points() {
        Session s(database_->engine());
        return s.query<GPSHistory>().count();
    }
};

TEST_P(DbSession, NothingIsKeptWithoutACommit) {
    {
        Session s(database_->engine());
        GPSHistory row = point("amy", 1);
        s.add(row);
        EXPECT_EQ(s.query<GPSHistory>().count(), 1);  // the session sees its own write
    }
    EXPECT_EQ(stored_points(), 0);

    Session s(database_->engine());
    GPSHistory kept = point("amy", 1);
    s.add(kept);
    s.commit();
    GPSHistory dropped = point("amy", 2);
    s.add(dropped);
    s.rollback();
    EXPECT_EQ(stored_points(), 1);

    // A moved session carries its open work; the moved-from one holds nothing.
    Session first(database_->engine());
    GPSHistory moved = point("amy", 3);
    first.add(moved);
    Session second = std::move(first);
    second.commit();
    EXPECT_EQ(stored_points(), 2);
}

TEST_P(DbSession, UncommittedWorkIsInvisibleToOtherSessions) {
    Session writer(database_->engine());
    GPSHistory row = point("amy", 1);
    writer.add(row);
    if (GetParam() == Backend::Postgresql) {
        EXPECT_EQ(stored_points(), 0);
    } else {
        // A second SQLite session would wait for the writer's lock; read outside it.
        auto reader = database_->new_engine(db::PoolOptions{.pool_size = 1, .max_overflow = 0});
        db::PooledConnection connection = reader->connect();
        EXPECT_EQ(
            db::read_integer(
                db::run_query(connection.session(), "SELECT COUNT(*) FROM gps_history").rows[0][0],
                "n"),
            0);
    }
    writer.commit();
    EXPECT_EQ(stored_points(), 1);
}

TEST_P(DbSession, EightThreadsCommittingAtOnceAllSucceed) {
    constexpr int kThreads = 8;
    constexpr int kCommits = 200;
    std::atomic<int> failures{0};
    std::string first_error;
    std::mutex error_mutex;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCommits; ++i) {
                try {
                    Session s(database_->engine());
                    GPSHistory row = point("officer" + std::to_string(t), i);
                    s.add(row);
                    s.commit();
                } catch (const std::exception& error) {
                    if (failures++ == 0) {
                        std::lock_guard lock(error_mutex);
                        first_error = error.what();
                    }
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0) << first_error;
    EXPECT_EQ(stored_points(), kThreads * kCommits);
}

// Read-then-write work of concurrent sessions loses no update: each session holds
// the write lock from its first statement.
TEST(DbSessionSqlite, ReadThenWriteSessionsDoNotLoseUpdates) {
    TestDatabase database(Backend::Sqlite, Schema::AllTables);
    {
        Session s(database.engine());
        RosterSettings settings{.late_grace_minutes = 0};
        s.add(settings);
        s.commit();
    }
    constexpr int kThreads = 8;
    constexpr int kIncrements = 50;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kIncrements; ++i) {
                try {
                    Session s(database.engine());
                    RosterSettings settings = *s.get<RosterSettings>(1);
                    settings.late_grace_minutes += 1;
                    s.update(settings);
                    s.commit();
                } catch (const std::exception&) {
                    ++failures;
                }
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    Session s(database.engine());
    EXPECT_EQ(s.get<RosterSettings>(1)->late_grace_minutes, kThreads * kIncrements);
}

// SQLite runs without its per-connection mutex: each connection is only ever used by
// the one thread holding it. Readers and a writer share fewer connections than threads,
// so every connection passes from thread to thread, and each reader's transaction still
// sees whole commits (the writer adds rows two at a time).
TEST(DbSessionSqlite, ConnectionsPassBetweenThreadsWithoutTheirMutex) {
    TestDatabase database(Backend::Sqlite, Schema::AllTables);
    auto engine = database.new_engine(db::PoolOptions{.pool_size = 3, .max_overflow = 0});
    {
        db::PooledConnection connection = engine->connect();
        auto* backend =
            static_cast<soci::sqlite3_session_backend*>(connection.session().get_backend());
        EXPECT_EQ(sqlite_api::sqlite3_db_mutex(backend->conn_), nullptr);
    }

    constexpr int kReaders = 6;
    constexpr int kCommits = 150;
    std::atomic<bool> writing{true};
    std::atomic<int> torn{0}, failures{0}, reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
        readers.emplace_back([&] {
            while (writing || reads < kReaders) {
                try {
                    Session s(*engine, db::TransactionMode::Read);
                    const auto count = s.query<GPSHistory>().count();
                    if (count % 2 != 0 ||
                        static_cast<std::int64_t>(s.query<GPSHistory>().all().size()) != count)
                        ++torn;
                    ++reads;
                } catch (const std::exception&) {
                    ++failures;
                }
            }
        });
    for (int i = 0; i < kCommits; ++i) {
        Session s(*engine);
        GPSHistory first = point("amy", i), second = point("bob", i);
        s.add(first);
        s.add(second);
        s.commit();
    }
    writing = false;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GE(reads.load(), kReaders);
    EXPECT_EQ(stored_points_in(*engine), 2 * kCommits);
}

TEST_P(DbSession, ThePoolBoundsConnectionsAndClosesTheOverflow) {
    auto engine =
        database_->new_engine(db::PoolOptions{.pool_size = 1,
                                              .max_overflow = 1,
                                              .checkout_timeout = std::chrono::milliseconds(200),
                                              .overflow_idle_close = std::chrono::milliseconds(0)});
    {
        db::PooledConnection a = engine->connect();
        db::PooledConnection b = engine->connect();
        EXPECT_EQ(engine->pool().open_connections(), 2);
        EXPECT_THROW(engine->connect(), db::DatabaseError);
    }
    // The overflow connection is closed on return; the kept one stays.
    EXPECT_EQ(engine->pool().open_connections(), 1);
}

// Under a steady load beyond the pool the extra connection is reused, not opened anew
// for each caller; it is closed once it stays unused.
TEST_P(DbSession, AnExtraConnectionStaysForTheNextCallerThenCloses) {
    auto engine = database_->new_engine(db::PoolOptions{
        .pool_size = 1, .max_overflow = 1, .overflow_idle_close = std::chrono::milliseconds(300)});
    std::vector<const soci::session*> first;
    {
        db::PooledConnection a = engine->connect();
        db::PooledConnection b = engine->connect();
        first = {&a.session(), &b.session()};
    }
    EXPECT_EQ(engine->pool().open_connections(), 2);
    {
        db::PooledConnection a = engine->connect();
        db::PooledConnection b = engine->connect();
        const std::vector<const soci::session*> second{&a.session(), &b.session()};
        EXPECT_TRUE(std::is_permutation(first.begin(), first.end(), second.begin()));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (engine->pool().open_connections() > 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(engine->pool().open_connections(), 1);
    // The one kept is still good.
    EXPECT_EQ(*Session(*engine).scalar<int>("SELECT 1"), 1);
}

// The caller is still waiting when the connection is given back: the time-out is far
// longer than opening a connection takes on a busy machine.
TEST_P(DbSession, AWaitingCallerGetsTheConnectionGivenBack) {
    auto engine = database_->new_engine(db::PoolOptions{
        .pool_size = 1, .max_overflow = 1, .checkout_timeout = std::chrono::seconds(60)});
    db::PooledConnection a = engine->connect();
    db::PooledConnection b = engine->connect();
    auto waiting = std::async(std::launch::async, [&] { return engine->connect(); });
    // Every connection is taken, so it cannot have one yet.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    b = db::PooledConnection();
    EXPECT_NO_THROW(waiting.get());
}

// A row read before another session changed it writes back only the columns it names
// (and the stamped time), so the other session's change survives.
TEST_P(DbSession, UpdateColumnsWritesOnlyTheNamedColumnsAndTheStamp) {
    const DateTime long_ago = *parse_datetime("2020-01-01 00:00:00");
    {
        Session s(database_->engine());
        EmailSettings row{
            .smtp_host = "mail.example.org", .updated_at = long_ago, .updated_by = "setup"};
        s.add(row);
        s.commit();
    }
    EmailSettings stale = *Session(database_->engine()).get<EmailSettings>(1);
    {
        Session other(database_->engine());
        other.execute("UPDATE email_settings SET smtp_host = :host, smtp_port = :port",
                      {db::Value{std::string("relay.example.org")}, db::Value{std::int64_t{2525}}});
        other.commit();
    }
    stale.enabled = true;
    stale.updated_by = "editor";
    stale.smtp_host = "never-written.example.org";
    const DateTime before = utc_now();
    Session s(database_->engine());
    s.update_columns(stale, &EmailSettings::enabled, &EmailSettings::updated_by);
    s.commit();
    EmailSettings stored = *s.get<EmailSettings>(1);
    EXPECT_TRUE(stored.enabled);
    EXPECT_EQ(stored.updated_by, "editor");
    EXPECT_EQ(stored.smtp_host, "relay.example.org");
    EXPECT_EQ(stored.smtp_port, 2525);
    EXPECT_GE(stored.updated_at, before);
    EXPECT_EQ(stored.updated_at, stale.updated_at);  // the row object carries the stamp

    // Naming the stamped column itself is allowed; an unknown key still fails.
    stored.smtp_port = 25;
    s.update_columns(stored, &EmailSettings::updated_at, &EmailSettings::smtp_port);
    s.commit();
    EXPECT_EQ(s.get<EmailSettings>(1)->smtp_port, 25);
    EmailSettings missing{.id = 2};
    EXPECT_THROW(s.update_columns(missing, &EmailSettings::enabled), db::DatabaseError);
}

std::int64_t backend_pid(db::Engine& engine) {
    db::PooledConnection connection = engine.connect();
    return db::read_integer(
        db::run_query(connection.session(), "SELECT pg_backend_pid()").rows[0][0], "pid");
}

// A read session runs each statement on its own: its connection sits idle, not idle
// in a transaction, between statements (no BEGIN and COMMIT round trips), and each
// statement sees what was committed before it, as under READ COMMITTED in a
// transaction. A write session still holds its transaction until it commits.
TEST(DbSessionPostgresql, AReadSessionHoldsNoTransactionBetweenStatements) {
    TESKAR_REQUIRE_BACKEND(Backend::Postgresql);
    TestDatabase database(Backend::Postgresql, Schema::AllTables);
    const auto state_of = [&](std::int64_t pid) {
        Session observer(database.engine(), db::TransactionMode::Read);
        return observer
            .scalar<std::string>("SELECT state FROM pg_stat_activity WHERE pid = :pid",
                                 {db::Value{pid}})
            .value_or("gone");
    };
    const auto add_point = [&](double latitude) {
        Session writer(database.engine());
        GPSHistory row = point("amy", latitude);
        writer.add(row);
        writer.commit();
    };

    Session reader(database.engine(), db::TransactionMode::Read);
    const std::int64_t pid = *reader.scalar<std::int64_t>("SELECT pg_backend_pid()");
    EXPECT_EQ(state_of(pid), "idle");
    EXPECT_EQ(reader.query<GPSHistory>().count(), 0);
    add_point(1);
    EXPECT_EQ(reader.query<GPSHistory>().count(), 1);
    EXPECT_EQ(state_of(pid), "idle");
    GPSHistory refused = point("amy", 2);
    EXPECT_THROW(reader.add(refused), std::logic_error);

    reader.switch_mode(db::TransactionMode::Write);
    GPSHistory row = point("amy", 3);
    reader.add(row);
    EXPECT_EQ(state_of(pid), "idle in transaction");
    reader.commit();
    EXPECT_EQ(state_of(pid), "idle");
    EXPECT_EQ(stored_points_in(database.engine()), 2);
}

TEST(DbSessionPostgresql, ADeadPooledConnectionIsReplacedSilently) {
    TESKAR_REQUIRE_BACKEND(Backend::Postgresql);
    TestDatabase database(Backend::Postgresql);
    auto engine = database.new_engine(db::PoolOptions{.pool_size = 1, .max_overflow = 0});
    const std::int64_t first = backend_pid(*engine);
    {
        db::Engine killer(database.url());
        Session s(killer);
        // Waits until the backend has ended, up to a minute.
        ASSERT_EQ(s.scalar<bool>("SELECT pg_terminate_backend(:pid, 60000)", {db::Value{first}}),
                  true);
    }
    {
        Session s(*engine);
        EXPECT_EQ(s.scalar<std::int64_t>("SELECT 41 + 1"), 42);
    }
    EXPECT_NE(backend_pid(*engine), first);
}

TEST(DbSessionPostgresql, OldConnectionsAreRecycled) {
    TESKAR_REQUIRE_BACKEND(Backend::Postgresql);
    TestDatabase database(Backend::Postgresql);
    auto engine = database.new_engine(db::PoolOptions{
        .pool_size = 1, .max_overflow = 0, .recycle_after = std::chrono::seconds(1)});
    const std::int64_t first = backend_pid(*engine);
    EXPECT_EQ(backend_pid(*engine), first);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_NE(backend_pid(*engine), first);
}

TEST(DbSessionPostgresql, AnUnreachableServerFailsWithADatabaseError) {
    db::Engine engine("postgresql://nobody:secret@127.0.0.1:1/none?connect_timeout=2");
    EXPECT_THROW(engine.ping(), db::DatabaseError);
    EXPECT_THROW(Session(engine).scalar<int>("SELECT 1"), db::DatabaseError);
}

// Work queued after a commit runs once the commit succeeds, in order; a rollback, a
// failed commit or a session that ends without a commit runs none of it.
TEST_P(DbSession, WorkAfterACommitRunsOnlyAfterASuccessfulOne) {
    std::vector<std::string> ran;
    {
        Session s(database_->engine());
        GPSHistory row = point("amy", 1);
        s.add(row);
        s.after_commit([&] { ran.push_back("broadcast"); });
        s.after_commit([&] { throw std::runtime_error("a failing push"); });
        s.after_commit([&] { ran.push_back("e-mail"); });
        EXPECT_TRUE(ran.empty());
        s.commit();
        EXPECT_EQ(ran, (std::vector<std::string>{"broadcast", "e-mail"}));
        s.commit();  // queued work runs once
        EXPECT_EQ(ran.size(), 2u);
    }
    {
        Session s(database_->engine());
        GPSHistory row = point("amy", 2);
        s.add(row);
        s.after_commit([&] { ran.push_back("after rollback"); });
        s.rollback();
        s.commit();
    }
    {
        Session s(database_->engine());
        s.after_commit([&] { ran.push_back("never committed"); });
    }
    EXPECT_EQ(ran.size(), 2u);
    EXPECT_EQ(stored_points(), 1);
}

TEST_P(DbSession, ReadSessionsRefuseWritesUntilTheySwitch) {
    Session s(database_->engine(), db::TransactionMode::Read);
    EXPECT_EQ(s.query<GPSHistory>().count(), 0);
    GPSHistory row = point("amy", 1);
    EXPECT_THROW(s.add(row), std::logic_error);
    EXPECT_THROW(s.execute("DELETE FROM gps_history"), std::logic_error);
    s.switch_mode(db::TransactionMode::Write);
    s.add(row);
    s.commit();
    EXPECT_EQ(stored_points(), 1);
}

// A COMMIT the database refuses (a deferred constraint) throws and drops the queued work.
TEST_P(DbSession, AFailedCommitRunsNoneOfTheWorkAfterIt) {
    auto engine = database_->new_engine({.pool_size = 1, .max_overflow = 0});
    const bool sqlite = GetParam() == Backend::Sqlite;
    {
        // SQLite checks foreign keys only when a connection asks for it.
        db::PooledConnection connection = engine->connect();
        if (sqlite) db::run_command(connection.session(), "PRAGMA foreign_keys = ON");
        db::run_command(connection.session(), "CREATE TABLE parent (id INTEGER PRIMARY KEY)");
        db::run_command(connection.session(),
                        "CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER "
                        "REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED)");
    }
    bool ran = false;
    Session s(*engine);
    s.execute("INSERT INTO child (id, parent_id) VALUES (1, 42)");  // checked at COMMIT
    s.after_commit([&] { ran = true; });
    EXPECT_THROW(s.commit(), std::exception);
    EXPECT_FALSE(ran);
    s.commit();
    EXPECT_FALSE(ran);
    EXPECT_EQ(*Session(*engine).scalar<std::int64_t>("SELECT COUNT(*) FROM child"), 0);
}

TEST_P(DbSession, AddIfAbsentLeavesAnExistingRowAlone) {
    Session s(database_->engine());
    GPSLocation first{.username = "amy", .latitude = 1.0};
    EXPECT_TRUE(s.add_if_absent(first));
    GPSLocation twin{.username = "amy", .latitude = 2.0};
    EXPECT_FALSE(s.add_if_absent(twin));
    // A unique value other than the key counts too, and an assigned key is written back.
    PushDevice device{.username = "amy", .expo_push_token = "ExponentPushToken[amy-0000000001]"};
    User amy{.username = "amy", .password_hash = "unused", .role = "staff"};
    s.add(amy);
    EXPECT_TRUE(s.add_if_absent(device));
    EXPECT_GT(device.id, 0);
    PushDevice same_token{.username = "amy", .expo_push_token = device.expo_push_token};
    EXPECT_FALSE(s.add_if_absent(same_token));
    EXPECT_EQ(same_token.id, 0);
    s.commit();
    EXPECT_EQ(s.get<GPSLocation>(std::string("amy"))->latitude, 1.0);
    EXPECT_EQ(s.query<PushDevice>().count(), 1);
}

// A session that must not wait: it reads on a connection idle right now, and where it
// would wait (no idle connection, a write) it throws WouldWait before doing anything.
TEST_P(DbSession, ASessionWithoutWaitingGivesUpWhereItWouldWait) {
    auto engine = database_->new_engine(db::PoolOptions{
        .pool_size = 2, .max_overflow = 1, .checkout_timeout = std::chrono::seconds(60)});
    { Session(*engine).scalar<int>("SELECT 1"); }  // one connection idle
    ASSERT_EQ(engine->pool().open_connections(), 1);
    struct Case {
        const char* name;
        int taken;  // connections checked out meanwhile
        bool writes;
        bool reads;
    };
    const std::vector<Case> cases{
        {"a connection is idle", 0, false, true},
        {"the idle one is taken, more could be opened", 1, false, false},
        {"every connection is taken", 3, false, false},
        {"a switch to writes", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<db::PooledConnection> taken;
        for (int i = 0; i < c.taken; ++i) taken.push_back(engine->connect());
        const int open = engine->pool().open_connections();
        Session s = Session::without_waiting(*engine);
        if (c.writes) {
            EXPECT_THROW(s.switch_mode(db::TransactionMode::Write), db::WouldWait);
            GPSHistory row = point("amy", 1.0);
            EXPECT_THROW(s.add(row), std::logic_error);
        } else if (c.reads) {
            EXPECT_EQ(s.query<GPSHistory>().count(), 0);
        } else {
            EXPECT_THROW(s.query<GPSHistory>().count(), db::WouldWait);
        }
        // Nothing was opened for it.
        EXPECT_EQ(engine->pool().open_connections(), open);
    }
    EXPECT_EQ(stored_points_in(*engine), 0);
}

// SQLite waits for no lock on a connection handed out without waiting, and again for
// the next caller that waits, though it gets the same connection.
TEST(DbSessionSqlite, TheBusyWaitIsOffOnlyForTheCallerThatMustNotWait) {
    TestDatabase database(Backend::Sqlite);
    db::Engine& engine = database.engine();
    const auto busy_wait = [](db::PooledConnection& connection) {
        return db::read_integer(
            db::run_query(connection.session(), "PRAGMA busy_timeout").rows.at(0).at(0),
            "busy_timeout");
    };
    const soci::session* first = nullptr;
    {
        db::PooledConnection waiting = engine.connect();
        first = &waiting.session();
        EXPECT_EQ(busy_wait(waiting), db::kSqliteBusyTimeoutMs);
    }
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            std::optional<db::PooledConnection> at_once = engine.connect_without_waiting();
            ASSERT_TRUE(at_once);
            EXPECT_EQ(&at_once->session(), first);
            EXPECT_EQ(busy_wait(*at_once), 0);
        }
        db::PooledConnection waiting = engine.connect();
        EXPECT_EQ(&waiting.session(), first);
        EXPECT_EQ(busy_wait(waiting), db::kSqliteBusyTimeoutMs);
    }
}

TESKAR_ON_BOTH_BACKENDS(Backends, DbSession);

}  // namespace
}  // namespace teskar::test
