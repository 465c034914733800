// The batch writer on a real SQLite file (units grouped on its own thread) and on the
// test PostgreSQL server (units in the caller's session).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/db/batch_writer.hpp"
#include "app/db/query.hpp"
#include "app/models/gps.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"

namespace teskar::test {
namespace {

using namespace api;
using namespace std::chrono_literals;
using db::Session;

GPSHistory point(const std::string& user, double latitude) {
    return GPSHistory{.username = user, .latitude = latitude, .longitude = 2.0};
}

class BatchWriterTest : public BackendDatabaseTest<Schema::AllTables> {
  protected:
    void SetUp() override {
        BackendDatabaseTest::SetUp();
        if (!database_) return;
        writer_.emplace(database_->url(), system_clock());
    }
    std::int64_t points_of(const std::string& user) {
        Session s(database_->engine(), db::TransactionMode::Read);
        return s.query<GPSHistory>().where(db::eq(&GPSHistory::username, user)).count();
    }
    // Adds a point of `user` through the writer, as a route would.
    std::int64_t add(const std::string& user, double latitude) {
        Session caller(database_->engine(), db::TransactionMode::Read);
        const std::int64_t id = writer_->run(caller, [&](Session& session) {
            GPSHistory row = point(user, latitude);
            session.add(row);
            return row.id;
        });
        caller.commit();
        return id;
    }

    std::optional<db::BatchWriter> writer_;
};

TEST_P(BatchWriterTest, OnlyAnSqliteFileGroupsCommits) {
    EXPECT_EQ(writer_->groups_commits(), GetParam() == Backend::Sqlite);
    EXPECT_FALSE(db::BatchWriter("sqlite:///:memory:", system_clock()).groups_commits());
}

TEST_P(BatchWriterTest, UnitsFromManyThreadsAreAllCommittedWithTheirResults) {
    constexpr int kThreads = 12;
    constexpr int kUnitsEach = 25;
    std::vector<std::future<std::vector<std::int64_t>>> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.push_back(std::async(std::launch::async, [&, t] {
            std::vector<std::int64_t> ids;
            for (int i = 0; i < kUnitsEach; ++i) ids.push_back(add("user" + std::to_string(t), i));
            return ids;
        }));
    std::vector<std::int64_t> ids;
    for (auto& thread : threads)
        for (std::int64_t id : thread.get()) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());  // distinct assigned keys
    EXPECT_GT(ids.front(), 0);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(points_of("user" + std::to_string(t)), kUnitsEach);
}

TEST_P(BatchWriterTest, AfterCommitWorkSeesTheCommittedUnitAndRunsBeforeTheCallerContinues) {
    std::vector<std::int64_t> seen;
    Session caller(database_->engine(), db::TransactionMode::Read);
    writer_->run(caller, [&](Session& session) {
        GPSHistory row = point("amy", 1);
        session.add(row);
        session.after_commit([&] { seen.push_back(points_of("amy")); });
    });
    caller.commit();  // on PostgreSQL the unit is part of the caller's transaction
    EXPECT_EQ(seen, (std::vector<std::int64_t>{1}));
}

TEST_P(BatchWriterTest, AFailingUnitIsRefusedAloneAndItsErrorComesOut) {
    // A unit holds the writer while three more queue behind it, so that on SQLite the
    // three share one transaction.
    const bool grouping = GetParam() == Backend::Sqlite;
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto blocker = std::async(std::launch::async, [&] {
        Session caller(database_->engine(), db::TransactionMode::Read);
        writer_->run(caller, [&, first_run = true](Session& session) mutable {
            GPSHistory row = point("blocker", 1);
            session.add(row);
            if (grouping && std::exchange(first_run, false)) {
                entered.set_value();
                released.wait();
            }
        });
        caller.commit();
    });
    // The writer's thread is inside the blocker before the others queue.
    if (grouping) entered.get_future().wait();
    std::vector<std::string> ran;
    std::mutex ran_mutex;
    const auto unit = [&](const std::string& user, bool fails) {
        return std::async(std::launch::async, [&, user, fails] {
            Session caller(database_->engine(), db::TransactionMode::Read);
            writer_->run(caller, [&](Session& session) {
                GPSHistory row = point(user, 1);
                session.add(row);
                session.after_commit([&, user] {
                    std::lock_guard lock(ran_mutex);
                    ran.push_back(user);
                });
                if (fails) throw std::runtime_error("refused " + user);
            });
            caller.commit();
        });
    };
    auto before = unit("before", false);
    auto failing = unit("failing", true);
    auto after = unit("after", false);
    for (const auto deadline = std::chrono::steady_clock::now() + 60s;
         grouping && writer_->queued_units() < 3;) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the units never queued";
        std::this_thread::yield();
    }
    release.set_value();
    blocker.get();
    before.get();
    after.get();
    try {
        failing.get();
        ADD_FAILURE() << "the failing unit's error did not come out";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "refused failing");
    }
    EXPECT_EQ(points_of("before"), 1);
    EXPECT_EQ(points_of("after"), 1);
    EXPECT_EQ(points_of("failing"), 0);
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (std::vector<std::string>{"after", "before"}));
}

TEST(BatchWriterSqlite, OnlyTheWritersConnectionCommitsWithoutWaitingForTheDisk) {
    TestDatabase database(Backend::Sqlite, Schema::AllTables);
    db::BatchWriter writer(database.url(), system_clock());
    Session caller(database.engine(), db::TransactionMode::Read);
    const auto level = [](Session& session) {
        return *session.scalar<std::int64_t>("PRAGMA synchronous");
    };
    EXPECT_EQ(writer.run(caller, level), 1);  // NORMAL
    EXPECT_EQ(level(caller), 2);              // FULL, as every other connection
}

TESKAR_ON_BOTH_BACKENDS(Databases, BatchWriterTest);

}  // namespace
}  // namespace teskar::test
