#include <gtest/gtest.h>

#include "app/data_model/first_run.hpp"
#include "app/data_model/report_search_index.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/models/user.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"
#include "support/service_process.hpp"

namespace teskar::test {
namespace {

using namespace api;

class DbFirstRun : public BackendDatabaseTest<Schema::None> {};

TEST_P(DbFirstRun, SeedsOnlyADatabaseWithoutUsers) {
    int seeded = 0;
    const auto seed = [&] { ++seeded; };
    EXPECT_TRUE(data_model::run_first_run_gate(database_->engine(), seed));
    EXPECT_EQ(seeded, 1);
    {
        db::Session s(database_->engine());
        // The 24 tables of the data model and, on SQLite, the report search index's.
        EXPECT_EQ(db::existing_tables(s).size(),
                  24u + data_model::report_search_tables(s.dialect()).size());
        // An inactive user is still a user: no second seeding.
        User retired{.username = "old", .password_hash = "h", .role = "staff", .active = false};
        s.add(retired);
        s.commit();
    }
    EXPECT_FALSE(data_model::run_first_run_gate(database_->engine(), seed));
    EXPECT_EQ(seeded, 1);
    {
        db::Session s(database_->engine());
        s.execute("DELETE FROM users");
        s.commit();
    }
    EXPECT_TRUE(data_model::run_first_run_gate(database_->engine(), seed));
    EXPECT_EQ(seeded, 2);
}

TEST_P(DbFirstRun, AFailingSeedReachesTheCaller) {
    EXPECT_THROW(data_model::run_first_run_gate(database_->engine(),
                                                [] { throw std::runtime_error("seed failed"); }),
                 std::runtime_error);
}

TESKAR_ON_BOTH_BACKENDS(Backends, DbFirstRun);

TEST(DbFirstRunService, TheDesktopServiceCreatesItsDatabaseInTheDataDirectory) {
    TempDir temp;
    const auto data = temp / "data root";
    {
        ServiceProcess service(ServiceOptions{data, 0, {}, false});
        ASSERT_TRUE(service.wait_until_healthy()) << service.standard_error();
    }
    ASSERT_TRUE(std::filesystem::exists(data / "teskar_platform.db"));
    db::Engine engine("sqlite:///" + (data / "teskar_platform.db").string());
    db::Session s(engine);
    // The 24 tables of the data model and, on SQLite, the report search index's.
    EXPECT_EQ(db::existing_tables(s).size(),
              24u + data_model::report_search_tables(s.dialect()).size());
    // The first start seeds the seven sample accounts.
    EXPECT_EQ(s.query<User>().count(), 7);
}

}  // namespace
}  // namespace teskar::test
