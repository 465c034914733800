// Adding a row only when its key is free, and reading rows locked for a later write.
#include <gtest/gtest.h>

#include <future>

#include "app/db/condition.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/models/settings_tables.hpp"
#include "app/models/user.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"
#include "support/session_waits.hpp"

namespace teskar::test {
namespace {

using namespace api;
using db::Session;

class DbRowLocks : public BackendDatabaseTest<Schema::AllTables> {
  protected:
    Session session() { return Session(database_->engine()); }
};

TEST_P(DbRowLocks, AddIfAbsentKeepsAnExistingRow) {
    Session s = session();
    RosterSettings first{.late_grace_minutes = 5};
    EXPECT_TRUE(s.add_if_absent(first));
    RosterSettings second{.late_grace_minutes = 30};
    EXPECT_FALSE(s.add_if_absent(second));
    // A unique value other than the key counts too; an assigned key is written back.
    User amy{.username = "amy", .password_hash = "h", .role = "staff"};
    EXPECT_TRUE(s.add_if_absent(amy));
    EXPECT_GT(amy.id, 0);
    User again{.username = "amy", .password_hash = "other", .role = "admin"};
    EXPECT_FALSE(s.add_if_absent(again));
    EXPECT_EQ(again.id, 0);
    s.commit();

    Session reader = session();
    EXPECT_EQ(reader.get<RosterSettings>(1)->late_grace_minutes, 5);
    EXPECT_EQ(reader.query<User>().count(), 1);
    EXPECT_EQ(reader.get<User>(amy.id)->role, "staff");
}

TEST_P(DbRowLocks, ALockedReadHoldsOtherLockersUntilTheCommit) {
    {
        Session s = session();
        RosterSettings row;
        s.add(row);
        s.commit();
    }
    const auto locked = [](Session& s) {
        return s.query<RosterSettings>()
            .where(db::eq(&RosterSettings::id, std::int64_t{1}))
            .for_update()
            .first();
    };
    Session holder = session();
    RosterSettings row = locked(holder).value();
    row.late_grace_minutes = 42;
    auto other = std::async(std::launch::async, [&] {
        Session s = session();
        const int seen = locked(s)->late_grace_minutes;
        s.commit();
        return seen;
    });
    if (GetParam() == Backend::Postgresql) {
        EXPECT_TRUE(wait_for_blocked_session(database_->engine()));
    }
    holder.update(row);
    holder.commit();
    // The waiting reader sees the holder's committed change.
    EXPECT_EQ(other.get(), 42);
}

// A singleton row read on first use: stored rows are answered without a write, a
// missing one is added by the reader and kept only by its commit.
TEST_P(DbRowLocks, GetOrAddAddsOnlyAMissingRow) {
    struct Case {
        const char* name;
        bool stored;   // a row with late_grace_minutes 5 is committed first
        bool commits;  // the reader commits after get_or_add
        int made;      // calls of make expected
        db::TransactionMode mode_after;
        std::optional<int> kept;  // late_grace_minutes a later reader finds
    };
    const Case cases[] = {
        {"stored row", true, true, 0, db::TransactionMode::Read, 5},
        {"missing row, committed", false, true, 1, db::TransactionMode::Write, 30},
        {"missing row, rolled back", false, false, 1, db::TransactionMode::Write, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        database_.emplace(GetParam(), Schema::AllTables);
        if (c.stored) {
            Session s = session();
            RosterSettings row{.late_grace_minutes = 5};
            s.add(row);
            s.commit();
        }
        Session reader(database_->engine(), db::TransactionMode::Read);
        int made = 0;
        const RosterSettings got = reader.get_or_add<RosterSettings>(std::int64_t{1}, [&] {
            ++made;
            return RosterSettings{.late_grace_minutes = 30};
        });
        EXPECT_EQ(got.late_grace_minutes, c.stored ? 5 : 30);
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(reader.mode(), c.mode_after);
        if (c.commits)
            reader.commit();
        else
            reader.rollback();

        Session check = session();
        const auto kept = check.get<RosterSettings>(std::int64_t{1});
        EXPECT_EQ(kept ? std::optional<int>(kept->late_grace_minutes) : std::nullopt, c.kept);
    }
}

// Two readers that both find the row missing: the first to add it wins, the other waits
// for its commit and answers its row, and no twin is ever added or refused.
TEST_P(DbRowLocks, TwoFirstReadersOfARowAgreeOnOne) {
    const auto first_read = [](Session& s, int grace) {
        return s.get_or_add<RosterSettings>(
            std::int64_t{1}, [grace] { return RosterSettings{.late_grace_minutes = grace}; });
    };
    Session winner(database_->engine(), db::TransactionMode::Read);
    Session loser(database_->engine(), db::TransactionMode::Read);
    // Both have read the row as missing before either adds it.
    EXPECT_FALSE(winner.get<RosterSettings>(std::int64_t{1}));
    EXPECT_FALSE(loser.get<RosterSettings>(std::int64_t{1}));
    EXPECT_EQ(first_read(winner, 5).late_grace_minutes, 5);
    auto other = std::async(std::launch::async, [&] {
        const RosterSettings seen = first_read(loser, 30);
        loser.commit();
        return seen.late_grace_minutes;
    });
    if (GetParam() == Backend::Postgresql) {
        EXPECT_TRUE(wait_for_blocked_session(database_->engine()));
    }
    winner.commit();
    EXPECT_EQ(other.get(), 5);

    Session check = session();
    EXPECT_EQ(check.query<RosterSettings>().count(), 1);
    EXPECT_EQ(check.get<RosterSettings>(std::int64_t{1})->late_grace_minutes, 5);
}

TESKAR_ON_BOTH_BACKENDS(Backends, DbRowLocks);

}  // namespace
}  // namespace teskar::test
