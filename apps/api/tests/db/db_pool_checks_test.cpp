#include <gtest/gtest.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/db/connection_pool.hpp"
#include "app/db/errors.hpp"
#include "app/db/statement.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

using namespace api;
using namespace std::chrono_literals;

// Which checks a pool makes before it hands out a connection it kept, on real SQLite
// connections: the look without a round trip decides alone only for a connection used
// within `check_after_idle`.
TEST(DbPoolChecks, ARoundTripOnlyAfterIdlingOrWhenTheLookFindsSomething) {
    struct Case {
        const char* name;
        std::chrono::milliseconds check_after_idle;
        bool check_before_use;
        bool looks_alive;
        bool round_trip_fails;
        int round_trips;
        int opened;
    };
    const std::vector<Case> cases{
        {"used a moment ago", 10min, true, true, false, 0, 1},
        {"the look finds something, the round trip nothing", 10min, true, false, false, 1, 1},
        {"the look finds something, the connection is dead", 10min, true, false, true, 1, 2},
        {"idle longer than the limit", 0ms, true, true, false, 1, 1},
        {"idle and dead", 0ms, true, true, true, 1, 2},
        {"never checked", 0ms, false, false, true, 0, 1},
    };
    TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int round_trips = 0;
        int opened = 0;
        db::ConnectionChecks checks{
            [&](soci::session&) {
                ++round_trips;
                if (c.round_trip_fails) throw std::runtime_error("server closed the connection");
            },
            [&](soci::session&) { return c.looks_alive; }};
        db::ConnectionPool pool(
            [&] {
                ++opened;
                return std::make_unique<soci::session>(*soci::factory_sqlite3(),
                                                       (folder / "pool.db").string());
            },
            checks,
            db::PoolOptions{.pool_size = 1,
                            .max_overflow = 0,
                            .check_before_use = c.check_before_use,
                            .check_after_idle = c.check_after_idle});
        {
            db::PooledConnection first = pool.acquire();
            db::run_query(first.statements(), "SELECT 1");
            EXPECT_EQ(first.statements().size(), 1u);
        }
        EXPECT_EQ(round_trips, 0);  // a new connection is not checked
        db::PooledConnection again = pool.acquire();
        EXPECT_EQ(round_trips, c.round_trips);
        EXPECT_EQ(opened, c.opened);
        // The kept statements stay with a kept connection and go with a replaced one.
        EXPECT_EQ(again.statements().size(), c.opened == 1 ? 1u : 0u);
        EXPECT_EQ(pool.open_connections(), 1);
    }
}

// The cache keeps the most recently used statements and finalizes the oldest one.
TEST(DbPoolChecks, TheStatementCacheDropsTheLeastRecentlyUsedStatement) {
    TempDir folder;
    soci::session connection(*soci::factory_sqlite3(), (folder / "cache.db").string());
    db::StatementCache statements(connection, 2);
    soci::statement* one = &statements.prepared("SELECT 1");
    statements.prepared("SELECT 2");
    EXPECT_EQ(&statements.prepared("SELECT 1"), one);  // used again: now the newest
    statements.prepared("SELECT 3");                   // makes room by dropping "SELECT 2"
    EXPECT_EQ(statements.size(), 2u);
    EXPECT_EQ(&statements.prepared("SELECT 1"), one);
    EXPECT_EQ(db::read_integer(db::run_query(statements, "SELECT 2").rows.at(0).at(0), "2"), 2);
    EXPECT_EQ(statements.size(), 2u);
    // A statement that cannot be prepared is not kept.
    EXPECT_THROW(db::run_query(statements, "SELECT FROM nowhere"), db::DatabaseError);
    EXPECT_EQ(statements.size(), 2u);
}

// Taking a connection without waiting: only one idle right now, checked as any other;
// none is opened for it, and with none idle (or the idle one dead) it answers nothing
// at once, however much room the pool has.
TEST(DbPoolChecks, TakingWithoutWaitingOnlyTakesAnIdleConnection) {
    struct Case {
        const char* name;
        int idle;   // connections given back before
        int taken;  // of those, checked out again meanwhile
        bool dead;  // the idle ones fail their check
        bool answered;
        int open_after;  // connections open once it answered
    };
    const std::vector<Case> cases{
        {"one idle", 1, 0, false, true, 1},
        {"two idle", 2, 0, false, true, 2},
        {"none open yet", 0, 0, false, false, 0},
        {"every one taken, room for more", 2, 2, false, false, 2},
        {"the idle one is dead", 1, 0, true, false, 0},
    };
    TempDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int opened = 0;
        bool dead = false;
        db::ConnectionPool pool(
            [&] {
                ++opened;
                return std::make_unique<soci::session>(*soci::factory_sqlite3(),
                                                       (folder / "pool.db").string());
            },
            db::ConnectionChecks{[&](soci::session&) {
                                     if (dead) throw std::runtime_error("connection lost");
                                 },
                                 [&](soci::session&) { return !dead; }},
            db::PoolOptions{.pool_size = 4, .max_overflow = 4});
        std::vector<const soci::session*> given_back;
        {
            std::vector<db::PooledConnection> first;
            for (int i = 0; i < c.idle; ++i) first.push_back(pool.acquire());
            for (const auto& connection : first) given_back.push_back(&connection.session());
        }
        std::vector<db::PooledConnection> taken;
        for (int i = 0; i < c.taken; ++i) taken.push_back(pool.acquire());
        dead = c.dead;
        const int opened_before = opened;
        std::optional<db::PooledConnection> at_once = pool.try_acquire();
        EXPECT_EQ(at_once.has_value(), c.answered);
        EXPECT_EQ(opened, opened_before);
        EXPECT_EQ(pool.open_connections(), c.open_after);
        if (at_once) {
            EXPECT_NE(std::find(given_back.begin(), given_back.end(), &at_once->session()),
                      given_back.end());
        }
        at_once.reset();
        // A connection it took goes back for the next caller.
        if (c.answered) {
            EXPECT_TRUE(pool.try_acquire().has_value());
        }
    }
}

}  // namespace
}  // namespace teskar::test
