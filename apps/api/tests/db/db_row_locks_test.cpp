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

TESKAR_ON_BOTH_BACKENDS(Backends, DbRowLocks);

}  // namespace
}  // namespace teskar::test
