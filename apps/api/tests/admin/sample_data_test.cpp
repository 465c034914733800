/*
 * Runs the sample data seeding against a test database on each backend and checks the rows it
 * leaves. The fixture opens the database, seed() calls the service with a password callback that
 * counts its calls, and count() reads the result through a session of its own. The tests follow
 * the seeding through four situations: an empty database, a second run, a database that already
 * holds some of the sample's keys, and a run that breaks off because the callback throws.
 */
#include "app/services/accounts/sample_data.hpp"

#include <gtest/gtest.h>

#include "app/data_model/tables.hpp"
#include "app/db/query.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/models/category_definition.hpp"
#include "app/models/roster.hpp"
#include "app/models/user.hpp"
#include "app/security/passwords.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"

namespace teskar::test {
namespace {

using api::db::Session;

class SampleData : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        TESKAR_REQUIRE_BACKEND(GetParam());
        database_ = std::make_unique<TestDatabase>(GetParam());
    }
    // The password comes through a callback, so a test can see whether the seeding asked for one
    // at all and how often.
    std::string seed() {
        return api::seed_sample_data(database_->engine(), [this] {
            ++password_requests_;
            return std::string("sample-password-1234");
        });
    }
    // Opens a new session for each count, so it sees what the seeding committed and not what
    // another session still holds open. The table name is pasted into the SQL and must be a fixed
    // name from the test.
    std::int64_t count(const std::string& table) {
        Session s(database_->engine());
        return s.scalar<std::int64_t>("SELECT COUNT(*) FROM " + table).value_or(-1);
    }

    // A pointer, because the database can be opened only in SetUp(), once the backend has been
    // checked.
    std::unique_ptr<TestDatabase> database_;
    int password_requests_ = 0;
};

TEST_P(SampleData, EmptyDatabaseGetsTheWholeSampleInstallation) {
    // rfind with position 0 looks only at the start of the message, so the text after the login
    // name may change freely.
    EXPECT_EQ(seed().rfind("Development data ready. Login: admin", 0), 0u);
    // Each of the seven accounts gets its own preference row, hence 7 twice. The zero is meant
    // too: the seeding adds no row to dispatch_escalation_settings.
    const std::vector<std::pair<std::string, std::int64_t>> expected = {
        {"users", 7},
        {"officer_statuses", 3},
        {"gps_locations", 3},
        {"user_preferences", 7},
        {"sites", 1},
        {"category_definitions", 3},
        {"posts", 2},
        {"gps_settings", 1},
        {"roster_settings", 1},
        {"email_settings", 1},
        {"dispatch_escalation_settings", 0},
    };
    for (const auto& [table, rows] : expected) EXPECT_EQ(count(table), rows) << table;

    Session s(database_->engine());
    // Sorted by id, so the comparison below fixes the order in which the accounts are created as
    // well as their roles.
    const auto users = s.query<api::User>().order_by(&api::User::id).all();
    std::vector<std::pair<std::string, std::string>> accounts;
    for (const auto& user : users) accounts.emplace_back(user.username, user.role);
    const std::vector<std::pair<std::string, std::string>> expected_accounts = {
        {"admin", "super-admin"},
        {"user1", "admin"},
        {"manager", "manager"},
        {"supervisor", "supervisor"},
        {"dispatcher", "dispatcher"},
        {"client", "client"},
        {"staff", "staff"}};
    EXPECT_EQ(accounts, expected_accounts);
    for (const auto& user : users) {
        // Stored hashes cannot be compared with a fixed text, so each one is checked against the
        // password the callback returned.
        EXPECT_TRUE(api::verify_password("sample-password-1234", user.password_hash))
            << user.username;
        EXPECT_TRUE(user.active);
        EXPECT_FALSE(user.must_reset_password);
        EXPECT_EQ(user.email, user.username + "@example.com");
    }
    EXPECT_EQ(s.scalar<std::string>("SELECT status FROM officer_statuses WHERE username = 'staff'"),
              "Available");
    EXPECT_EQ(
        s.scalar<std::string>("SELECT device_state FROM gps_locations WHERE username = 'manager'"),
        "Waiting");
    // One request serves all seven accounts.
    EXPECT_EQ(password_requests_, 1);
}

TEST_P(SampleData, SecondRunAddsNothingAndNeedsNoPassword) {
    seed();
    // Forgets the request of the first run, so the final zero speaks for the second run alone.
    password_requests_ = 0;
    seed();
    EXPECT_EQ(count("users"), 7);
    EXPECT_EQ(count("category_definitions"), 3);
    EXPECT_EQ(count("posts"), 2);
    EXPECT_EQ(password_requests_, 0);
}

TEST_P(SampleData, ExistingRowsAreLeftAsTheyAre) {
    // The rows below are written before seed() has run, so their tables must be made here.
    api::data_model::create_missing_tables(database_->engine());
    {
        // The block ends this session before the seeding opens its own work on the same database.
        Session s(database_->engine());
        api::User admin;
        // The three rows take keys the sample uses too, but with other values, so any overwriting
        // shows.
        admin.username = "admin";
        admin.role = "dispatcher";
        admin.active = false;
        admin.password_hash = "kept-hash";
        s.add(admin);
        api::CategoryDefinition safety;
        safety.category = "Safety";
        safety.subcategory = "Other";
        safety.active = false;
        s.add(safety);
        api::Post rover;
        rover.post_id = "POST-DEMO-ROVER";
        rover.site = "Elsewhere";
        rover.post_name = "Old rover";
        rover.active = false;
        s.add(rover);
        s.commit();
    }
    seed();
    // One kept account plus six added ones: the existing admin does not stop the others from being
    // created.
    EXPECT_EQ(count("users"), 7);
    Session s(database_->engine());
    const auto admin =
        s.query<api::User>().where(api::db::eq(&api::User::username, std::string("admin"))).first();
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->password_hash, "kept-hash");
    EXPECT_EQ(admin->role, "dispatcher");
    EXPECT_FALSE(admin->active);
    // A preference row is still added for the existing account.
    EXPECT_EQ(
        s.scalar<std::int64_t>("SELECT COUNT(*) FROM user_preferences WHERE username = 'admin'"),
        1);
    // One row means that the inactive Safety entry was recognised and no second one put beside it.
    EXPECT_EQ(s.scalar<std::int64_t>(
                  "SELECT COUNT(*) FROM category_definitions WHERE category = 'Safety'"),
              1);
    const auto post = s.get<api::Post>(std::string("POST-DEMO-ROVER"));
    ASSERT_TRUE(post);
    EXPECT_FALSE(post->active);
    EXPECT_EQ(post->post_name, "Old rover");
}

TEST_P(SampleData, AFailedRunCommitsNothing) {
    // The exception must reach the caller unchanged in type, and the rows written up to then must
    // be gone. The counts still need the tables, so what is taken back is the data and not the
    // schema.
    EXPECT_THROW(
        api::seed_sample_data(database_->engine(),
                              []() -> std::string { throw std::runtime_error("no password"); }),
        std::runtime_error);
    EXPECT_EQ(count("users"), 0);
    EXPECT_EQ(count("sites"), 0);
}

TESKAR_ON_BOTH_BACKENDS(Backends, SampleData);

}  // namespace
}  // namespace teskar::test
