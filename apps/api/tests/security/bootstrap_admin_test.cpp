/*
 * Runs the teskar-bootstrap-admin command against a temporary SQLite database and judges it by
 * exit status, output and the rows it leaves. Each run gets its settings through environment
 * variables, derived from one valid set by changing or dropping an entry. The tests cover refused
 * settings, a first and a repeated creation, and a database without tables.
 */
#include <gtest/gtest.h>

#include "app/db/query.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/models/user.hpp"
#include "app/security/passwords.hpp"
#include "support/db_test_database.hpp"
#include "support/maintenance_command.hpp"

namespace teskar::test {
namespace {

using Environment = std::map<std::string, std::string>;

class BootstrapAdmin : public ::testing::Test {
  protected:
    // Takes the environment by value, so adding DATABASE_URL does not alter the caller's copy. The
    // address is set last and points every run at this fixture's database.
    CommandResult run(Environment environment) {
        environment["DATABASE_URL"] = database_.url();
        return run_maintenance_command("teskar-bootstrap-admin", environment, folder_.path());
    }
    // Opens a new session on each call, so it reads what the command has committed from its side.
    std::vector<api::User> users() {
        api::db::Session s(database_.engine());
        return s.query<api::User>().all();
    }

    // Created with its tables but without users, so any row found later was written by the
    // command.
    TestDatabase database_{Backend::Sqlite, Schema::AllTables};
    TempDir folder_;
};

// The blanks around the name and password are deliberate: the creation test expects "chief" and
// "long-enough-pass", which shows that both are trimmed.
const Environment kGood = {{"TESKAR_BOOTSTRAP_ADMIN_USERNAME", "  chief  "},
                           {"TESKAR_BOOTSTRAP_ADMIN_PASSWORD", "  long-enough-pass  "},
                           {"TESKAR_BOOTSTRAP_ADMIN_EMAIL", "chief@example.org"}};

// Changes one entry of the valid set, so a refusal can only be due to that entry.
Environment with(const std::string& name, const std::string& value) {
    Environment environment = kGood;
    environment[name] = value;
    return environment;
}

// Leaves the variable out altogether, as opposed to with(), which can set it to blanks; both count
// as missing.
Environment without(const std::string& name) {
    Environment environment = kGood;
    environment.erase(name);
    return environment;
}

TEST_F(BootstrapAdmin, RefusalsInOrder) {
    // The username cases sit just outside the allowed 3 to 80 characters, with 2 and 81. The
    // e-mail cases show that a display name with an address in angle brackets is refused as well
    // as text without an at sign.
    const std::vector<std::pair<Environment, std::string>> cases = {
        {without("TESKAR_BOOTSTRAP_ADMIN_USERNAME"),
         "Required environment variable is missing: TESKAR_BOOTSTRAP_ADMIN_USERNAME"},
        // The first missing variable is named, in the order name, password, e-mail.
        {{{"TESKAR_BOOTSTRAP_ADMIN_EMAIL", "x@example.org"}},
         "Required environment variable is missing: TESKAR_BOOTSTRAP_ADMIN_USERNAME"},
        {with("TESKAR_BOOTSTRAP_ADMIN_PASSWORD", "   "),
         "Required environment variable is missing: TESKAR_BOOTSTRAP_ADMIN_PASSWORD"},
        {without("TESKAR_BOOTSTRAP_ADMIN_EMAIL"),
         "Required environment variable is missing: TESKAR_BOOTSTRAP_ADMIN_EMAIL"},
        {with("TESKAR_BOOTSTRAP_ADMIN_USERNAME", "ab"),
         "Bootstrap administrator username must be 3-80 characters."},
        {with("TESKAR_BOOTSTRAP_ADMIN_USERNAME", std::string(81, 'a')),
         "Bootstrap administrator username must be 3-80 characters."},
        // Thirteen characters once the blanks are trimmed.
        {with("TESKAR_BOOTSTRAP_ADMIN_PASSWORD", "  thirteen-chr  "),
         "Bootstrap administrator password must be at least 14 characters."},
        {with("TESKAR_BOOTSTRAP_ADMIN_EMAIL", "Admin <admin@example.org>"),
         "Bootstrap administrator email is invalid."},
        {with("TESKAR_BOOTSTRAP_ADMIN_EMAIL", "no-at-sign.example.org"),
         "Bootstrap administrator email is invalid."},
    };
    for (const auto& [environment, message] : cases) {
        SCOPED_TRACE(message);
        const CommandResult result = run(environment);
        EXPECT_NE(result.status, 0);
        // Searches for the message instead of comparing the whole output, so other text around it
        // does not matter.
        EXPECT_NE(result.output.find(message), std::string::npos) << result.output;
    }
    // One check at the end is enough, because all the cases ran against the same database.
    EXPECT_TRUE(users().empty());
}

TEST_F(BootstrapAdmin, CreatesTheSuperAdminOnceAndLeavesItAfterwards) {
    const CommandResult first = run(kGood);
    EXPECT_EQ(first.status, 0) << first.output;
    // Compared in full, line end included; the name is printed in its trimmed form.
    EXPECT_EQ(first.output, "Bootstrap administrator created: chief\n");
    auto created = users();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].username, "chief");
    EXPECT_EQ(created[0].role, "super-admin");
    EXPECT_EQ(created[0].email, "chief@example.org");
    EXPECT_TRUE(created[0].active);
    EXPECT_TRUE(created[0].must_reset_password);
    // The hash is checked against the trimmed password, so hashing the blanks along with it would
    // fail here.
    EXPECT_TRUE(api::verify_password("long-enough-pass", created[0].password_hash));

    // Uses a different but acceptable password, so that an overwrite would show up in the stored
    // hash. Finding the account already there counts as success, which lets the command be
    // repeated.
    const CommandResult second = run(with("TESKAR_BOOTSTRAP_ADMIN_PASSWORD", "another-password-1"));
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.output, "Bootstrap administrator already exists: chief\n");
    const auto after = users();
    ASSERT_EQ(after.size(), 1u);
    // Compares with the hash read after the first run: the second password must not have replaced
    // it.
    EXPECT_EQ(after[0].password_hash, created[0].password_hash);
}

TEST(BootstrapAdminDatabase, MissingSchemaFailsWithTheDatabaseMessage) {
    // No schema argument here, unlike in the fixture, so the users table does not exist.
    TestDatabase database(Backend::Sqlite);
    TempDir folder;
    Environment environment = kGood;
    environment["DATABASE_URL"] = database.url();
    const CommandResult result =
        run_maintenance_command("teskar-bootstrap-admin", environment, folder.path());
    EXPECT_NE(result.status, 0);
    // The database's complaint about the missing table has to reach the output, not just a failing
    // status.
    EXPECT_NE(result.output.find("users"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace teskar::test
