// Only super-admins grant the super-admin role or touch a super-admin's account, and
// the last active super-admin stays one: through the real service, and with two
// changes racing on both databases.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/user.hpp"
#include "app/services/admin/users.hpp"
#include "support/api_client.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Both tests compare against this text, the sequential one and the race, so the two paths must
// refuse with the same words.
constexpr const char* kLastOwner = "The last active super-admin must stay an active super-admin";

json parsed(const HttpResponse& response) { return json::parse(response.body); }

// The sample accounts: "admin" is the super-admin, "user1" an admin.
TEST(SuperAdminRules, RoleTableThroughTheService) {
    SeededService service;
    const std::string owner = service.sign_in("admin");
    const std::string administrator = service.sign_in("user1");
    const json new_owner{
        {"username", "new.owner"}, {"password", "owner-password-1"}, {"role", "super-admin"}};
    struct Case {
        std::string name;
        // A reference, so the strings named in each row must outlive the tables; owner and
        // administrator are locals of the whole test.
        const std::string& token;
        std::string method, path;
        json body;
        long status;
        // Only the loop over the refused rows compares this; the allowed rows leave it empty and
        // are judged by status alone.
        std::string detail;  // for refusals
    };
    // An admin meets 403 because of its role. The super-admin has the role, so its own rows end in
    // 409 because of the state they would leave. Deactivating oneself has its own message, which
    // is the one expected here even though the last super-admin rule would be broken as well.
    const std::vector<Case> refused = {
        {"an admin creates a super-admin", administrator, "POST", "/users", new_owner, 403,
         "Insufficient role"},
        {"an admin promotes itself",
         administrator,
         "PATCH",
         "/users/user1",
         {{"role", "super-admin"}},
         403,
         "Insufficient role"},
        {"an admin demotes the super-admin",
         administrator,
         "PATCH",
         "/users/admin",
         {{"role", "staff"}},
         403,
         "Insufficient role"},
        {"an admin deactivates the super-admin",
         administrator,
         "PATCH",
         "/users/admin",
         {{"active", false}},
         403,
         "Insufficient role"},
        {"an admin changes the super-admin's e-mail",
         administrator,
         "PATCH",
         "/users/admin",
         {{"email", "taken@over.example"}},
         403,
         "Insufficient role"},
        {"an admin resets the super-admin's password",
         administrator,
         "POST",
         "/users/admin/reset-password",
         {{"password", "taken-over-1"}},
         403,
         "Insufficient role"},
        {"the only super-admin demotes itself",
         owner,
         "PATCH",
         "/users/admin",
         {{"role", "admin"}},
         409,
         kLastOwner},
        {"the only super-admin deactivates itself",
         owner,
         "PATCH",
         "/users/admin",
         {{"active", false}},
         409,
         "You cannot deactivate your own active session"},
    };
    // Taken before the refused calls and compared after them, so a call that answers with a
    // refusal but still writes a listed field is caught. Inactive accounts are included in both
    // snapshots.
    const json users_before = parsed(service.call("GET", "/users?include_inactive=true", owner));
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const auto answer = service.call(c.method, c.path, c.token, c.body.dump());
        EXPECT_EQ(answer.status, c.status) << answer.body;
        EXPECT_EQ(parsed(answer), json({{"detail", c.detail}}));
    }
    EXPECT_EQ(parsed(service.call("GET", "/users?include_inactive=true", owner)), users_before);
    // Signing in checks the password directly, without relying on the user list to reveal a
    // change: the password from the refused reset must fail and the original must still work.
    EXPECT_EQ(service.login("admin", "taken-over-1").status, 401);
    EXPECT_NO_THROW(service.sign_in("admin"));

    // Admins still manage every other account.
    const std::vector<Case> allowed = {
        {"an admin creates a staff account",
         administrator,
         "POST",
         "/users",
         {{"username", "gate.new"}, {"password", "gate-password-1"}, {"role", "staff"}},
         201,
         ""},
        {"an admin changes a manager's role",
         administrator,
         "PATCH",
         "/users/manager",
         {{"role", "supervisor"}},
         200,
         ""},
        {"an admin resets a staff password",
         administrator,
         "POST",
         "/users/staff/reset-password",
         {{"password", "staff-password-2"}},
         200,
         ""},
        {"an admin deactivates a dispatcher",
         administrator,
         "PATCH",
         "/users/dispatcher",
         {{"active", false}},
         200,
         ""},
        {"the super-admin makes a second one", owner, "POST", "/users", new_owner, 201, ""},
        {"with two, one may step down",
         owner,
         "PATCH",
         "/users/admin",
         {{"role", "admin"}},
         200,
         ""},
    };
    // The rows build on each other and must run in this order. The super-admin can step down in
    // the last row only because the row before it created new.owner, which leaves one active
    // super-admin instead of none.
    for (const Case& c : allowed) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(service.call(c.method, c.path, c.token, c.body.dump()).status, c.status);
    }
    const std::string second = service.sign_in("new.owner", "owner-password-1");
    // new.owner is now the only super-admin, so the step that was allowed for the first one a
    // moment ago gets 409 here.
    const auto last =
        service.call("PATCH", "/users/new.owner", second, json{{"role", "admin"}}.dump());
    EXPECT_EQ(last.status, 409);
    EXPECT_EQ(parsed(last), json({{"detail", kLastOwner}}));
    // The former owner is an admin now, and new.owner is out of its reach.
    EXPECT_EQ(
        service.call("PATCH", "/users/new.owner", owner, json{{"active", false}}.dump()).status,
        403);
}

// One writer demotes the second super-admin and has not committed yet; meanwhile a
// request demotes the first. The request must wait and then see the commit, or both
// would count the other and no super-admin would be left.
class SuperAdminRace : public SeededAppTest {
  protected:
    void SetUp() override {
        SeededAppTest::SetUp();
        // Without an app there is nothing to send the request to, and the call below would
        // dereference an empty pointer.
        if (!app_) return;
        const auto created =
            app_->call("POST", "/api/v1/users", app_->token_for("admin", "super-admin"),
                       json{{"username", "second.owner"},
                            {"password", "owner-password-1"},
                            {"role", "super-admin"}}
                           .dump());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the race never runs
        // with only one super-admin.
        ASSERT_EQ(created.status, 201) << created.body;
    }

    // Opens its own session, so it counts what has been committed and not what another session
    // still holds open. Role and active flag must both match, since an inactive super-admin does
    // not count towards the rule.
    std::int64_t active_super_admins() const {
        api::db::Session session(app_->engine());
        return session.query<api::User>()
            .where(api::db::eq(&api::User::role, std::string("super-admin")) &&
                   api::db::eq(&api::User::active, true))
            .count();
    }
};

TEST_P(SuperAdminRace, TwoDemotionsAtOnceLeaveOneSuperAdmin) {
    // This session plays the first writer. It stays open across the start of the competing
    // request, and its commit below is what lets that request go on.
    api::db::Session first(app_->engine(), api::db::TransactionMode::Write, app_->clock());
    const auto actor = first.query<api::User>()
                           .where(api::db::eq(&api::User::username, std::string("admin")))
                           .first();
    ASSERT_TRUE(actor);
    // The change is made but not committed: from here until the commit, second.owner is demoted
    // only inside this transaction.
    api::update_user(first, "second.owner", api::UserEdit{.role = "admin"}, *actor);

    // std::launch::async forces a separate thread. With a deferred launch the request would not
    // start until get(), after the commit, and nothing would race.
    auto second = std::async(std::launch::async, [&] {
        return app_->call("PATCH", "/api/v1/users/admin",
                          app_->token_for("second.owner", "super-admin"), R"({"role":"admin"})");
    });
    // The request cannot finish while the first change holds its locks.
    EXPECT_EQ(second.wait_for(500ms), std::future_status::timeout);
    // The check above is an EXPECT so that the commit is reached even when it fails. Leaving the
    // test early would destroy `second` first, and its destructor waits for a request that is
    // itself waiting for `first`.
    first.commit();

    // Traced through: two super-admins at the start, one after the commit, and this request would
    // make it zero, hence 409. A request that had counted before the commit would have seen two
    // and gone ahead.
    const auto answer = second.get();
    EXPECT_EQ(answer.status, 409) << answer.body;
    EXPECT_EQ(json::parse(answer.body), json({{"detail", kLastOwner}}));
    // The one left is "admin", whose demotion was refused.
    EXPECT_EQ(active_super_admins(), 1);
}

TESKAR_ON_BOTH_BACKENDS(Backends, SuperAdminRace);

}  // namespace
}  // namespace teskar::test
