// Who may call the administration and settings routes: every route against the seven
// sample accounts, each signed in through the real login route.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/api_client.hpp"
#include "support/placeholders.hpp"

namespace teskar::test {
namespace {

using nlohmann::json;

// Statuses in the order of kSampleAccounts:
// admin (super-admin), user1 (admin), manager, supervisor, dispatcher, client, staff.
using Statuses = std::array<long, kSampleAccounts.size()>;

// A row is a template rather than a finished request: path and body pass through replaced() before
// every call. The table fills the members by position, so a new member belongs at the end with a
// default, or the existing rows shift.
struct RouteCase {
    const char* method;
    // "{site}" and "{category}" stand for a seeded record's number.
    const char* path;
    // "{who}" stands for the calling account, so that creations never collide.
    const char* body;
    // Entry i belongs to kSampleAccounts[i]. The array takes its size from the account list, so a
    // surplus column does not compile, whereas a missing one is filled with 0.
    Statuses expected;
    // Extra checks of a successful answer.
    std::function<void(const json& answer, const std::string& who)> check = {};
};

// The status alone would not show whose record came back; this ties the answer to the account
// whose token was sent.
void answers_for(const json& answer, const std::string& who) { EXPECT_EQ(answer["username"], who); }

// Each allowed caller creates its own user, so admin makes matrix.admin and user1 makes
// matrix.user1. The later PATCH and reset rows act on matrix.admin.
constexpr const char* kNewUser =
    R"({"username":"matrix.{who}","password":"matrix-password","role":"client"})";

// sender_name repeats what the row's body sent, while updated_by is not in the body at all and has
// to come from the signed-in account.
void email_settings_of(const json& answer, const std::string& who) {
    EXPECT_EQ(answer["sender_name"], "Matrix " + who);
    EXPECT_EQ(answer["updated_by"], who);
}

// The route answers 200 for a skipped message too, so the outcome has to be read from the body.
void test_skipped(const json& answer, const std::string&) {
    EXPECT_EQ(answer["status"], "Skipped");
}

// Short names keep the table readable.
constexpr long OK = 200, NEW = 201, NO = 403;

// Built on the first call and shared by both tests. Row order matters: "POST /users" has to stay
// ahead of the rows that name matrix.admin.
const std::vector<RouteCase>& route_cases() {
    // clang-format off
    static const std::vector<RouteCase> cases = {
    //   method   path                                  body                                   admin user1 manager supervisor dispatcher client staff
        {"GET",   "/sites",                             "",                                    {OK,   OK,   OK,     OK,        OK,        OK,    OK}},
        {"POST",  "/sites",                             R"({"name":"Matrix site {who}"})",     {NEW,  NEW,  NEW,    NO,        NO,        NO,    NO}},
        {"PATCH", "/sites/{site}",                      R"({"geofence_radius_m":600})",        {OK,   OK,   OK,     NO,        NO,        NO,    NO}},
        {"GET",   "/users",                             "",                                    {OK,   OK,   OK,     OK,        OK,        NO,    NO}},
        {"POST",  "/users",                             kNewUser,                              {NEW,  NEW,  NO,     NO,        NO,        NO,    NO}},
        {"PATCH", "/users/matrix.admin",                R"({"email":"matrix.{who}@x.org"})",   {OK,   OK,   NO,     NO,        NO,        NO,    NO}},
        {"POST",  "/users/matrix.admin/reset-password", R"({"password":"matrix-pw-{who}"})",   {OK,   OK,   NO,     NO,        NO,        NO,    NO}},
        {"GET",   "/categories",                        "",                                    {OK,   OK,   OK,     OK,        OK,        OK,    OK}},
        {"POST",  "/categories",                        R"({"category":"Matrix {who}"})",      {NEW,  NEW,  NEW,    NO,        NO,        NO,    NO}},
        {"PATCH", "/categories/{category}",             R"({"sop":"Steps set by {who}"})",     {OK,   OK,   OK,     NO,        NO,        NO,    NO}},
        {"GET",   "/preferences/me",                    "",                                    {OK,   OK,   OK,     OK,        OK,        OK,    OK}, answers_for},
        {"PUT",   "/preferences/me",                    R"({"theme":"day"})",                  {OK,   OK,   OK,     OK,        OK,        OK,    OK}, answers_for},
        {"GET",   "/email/settings",                    "",                                    {OK,   OK,   OK,     NO,        NO,        NO,    NO}},
        {"PUT",   "/email/settings",                    R"({"sender_name":"Matrix {who}"})",   {OK,   OK,   OK,     NO,        NO,        NO,    NO}, email_settings_of},
        {"POST",  "/email/test",                        R"({"recipient":"ops@example.com"})",  {OK,   OK,   OK,     NO,        NO,        NO,    NO}, test_skipped},
        {"GET",   "/email/log",                         "",                                    {OK,   OK,   OK,     NO,        NO,        NO,    NO}},
    };
    // clang-format on
    return cases;
}

// One seeded service and one real sign-in per sample account for the whole suite.
class AccessMatrix : public ::testing::Test {
  protected:
    // The steps build on each other: the service must run before anyone signs in, and the admin
    // token is needed to list the records whose numbers fill the paths.
    static void SetUpTestSuite() {
        service_ = new SeededService();
        for (const char* account : kSampleAccounts) tokens_[account] = service_->sign_in(account);
        const std::string token = tokens_["admin"];
        const json sites = json::parse(service_->call("GET", "/sites", token).body);
        const json categories = json::parse(service_->call("GET", "/categories", token).body);
        // The keys include the braces because they are replaced as plain text: with a first site
        // numbered 3, "/sites/{site}" becomes "/sites/3". at(0) throws on an empty list, so the
        // seed has to hold at least one site and one category.
        ids_ = {{"{site}", std::to_string(sites.at(0)["id"].get<long>())},
                {"{category}", std::to_string(categories.at(0)["id"].get<long>())}};
    }
    static void TearDownTestSuite() {
        // Deleting the service here rather than in TearDown keeps it alive between the tests; the
        // pointer then returns to the null that SetUp checks for.
        delete service_;
        service_ = nullptr;
    }
    // A fatal failure in SetUp makes GoogleTest skip the test body, which would otherwise
    // dereference the null pointer.
    void SetUp() override { ASSERT_NE(service_, nullptr) << "the seeded service did not start"; }

    // Static because GoogleTest constructs a new fixture object for each test, while the service,
    // tokens and record numbers have to outlast them.
    static SeededService* service_;
    static std::map<std::string, std::string> tokens_;
    static std::map<std::string, std::string> ids_;
};
SeededService* AccessMatrix::service_ = nullptr;
std::map<std::string, std::string> AccessMatrix::tokens_;
std::map<std::string, std::string> AccessMatrix::ids_;

TEST_F(AccessMatrix, EachRoleGetsItsStatusOnEveryRoute) {
    // Route by route, so that the user the PATCH and reset rows name exists by then.
    for (const RouteCase& route : route_cases()) {
        const std::string path = replaced(route.path, ids_);
        // The accounts take their turn in list order, so admin resets the password of matrix.admin
        // first and user1 second. The login checks at the end depend on that order.
        for (std::size_t i = 0; i < kSampleAccounts.size(); ++i) {
            const std::string who = kSampleAccounts[i];
            SCOPED_TRACE(std::string(route.method) + " " + path + " as " + who);
            const auto answer = service_->call(route.method, path, tokens_[who],
                                               replaced(route.body, {{"{who}", who}}));
            // Fatal on purpose: later rows and the closing checks build on the records made here,
            // so going on after a wrong status would only pile up follow-on failures.
            ASSERT_EQ(answer.status, route.expected[i]) << answer.body;
            const json body = json::parse(answer.body);
            // A role refusal carries no bearer challenge, because the token itself was accepted
            // and signing in again would not help.
            if (answer.status == 403) {
                EXPECT_EQ(body, json({{"detail", "Insufficient role"}}));
                EXPECT_EQ(answer.header("www-authenticate"), "");
            } else if (route.check) {
                route.check(body, who);
            }
        }
    }

    // The refused creations left nothing behind; the allowed ones made exactly their record.
    const std::string admin = tokens_["admin"];
    // Picks out this test's records by prefix, since the seeded ones appear in the same lists. The
    // set makes the comparison independent of the order in which the service lists them.
    auto names = [&](const std::string& path, const char* key, const std::string& prefix) {
        std::set<std::string> found;
        // The loop keeps the parsed array alive because it iterates over the returned value
        // itself; iterating over a member of that temporary could leave a dangling reference.
        for (const json& row : json::parse(service_->call("GET", path, admin).body))
            if (const auto name = row[key].get<std::string>(); name.starts_with(prefix))
                found.insert(name);
        return found;
    };
    // Three of the seven creations were answered with 201, so exactly three names are expected.
    // Asking for inactive records as well keeps a stray one from going unnoticed.
    EXPECT_EQ(
        names("/sites?include_inactive=true", "name", "Matrix site "),
        (std::set<std::string>{"Matrix site admin", "Matrix site manager", "Matrix site user1"}));
    EXPECT_EQ(names("/categories?include_inactive=true", "category", "Matrix "),
              (std::set<std::string>{"Matrix admin", "Matrix manager", "Matrix user1"}));
    // One name fewer than for sites and categories, because the manager may not create users.
    EXPECT_EQ(names("/users?include_inactive=true", "username", "matrix."),
              (std::set<std::string>{"matrix.admin", "matrix.user1"}));
    // The last allowed reset was user1's.
    EXPECT_EQ(service_->login("matrix.admin", "matrix-pw-admin").status, 401);
    // Signing in proves that the reset took effect; the row itself only checked the status of the
    // reset.
    EXPECT_EQ(service_->login("matrix.admin", "matrix-pw-user1").status, 200);
}

// Does not depend on the other test having run: matrix.admin may not exist yet, but the 401 is
// expected before any record matters.
TEST_F(AccessMatrix, EveryRouteRefusesAMissingOrInvalidTokenWith401) {
    // The detail tells the two refusals apart: no token at all, or one that cannot be accepted.
    const std::vector<std::pair<std::string, std::string>> credentials = {
        {"", "Not authenticated"},
        {"not-a-token", "Could not validate credentials"},
    };
    for (const RouteCase& route : route_cases()) {
        const std::string path = replaced(route.path, ids_);
        for (const auto& [token, detail] : credentials) {
            SCOPED_TRACE(std::string(route.method) + " " + path + " with token '" + token + "'");
            // The bodies are the same well-formed ones as in the matrix, so the token is the only
            // thing wrong with the request.
            const auto answer = service_->call(route.method, path, token,
                                               replaced(route.body, {{"{who}", "nobody"}}));
            EXPECT_EQ(answer.status, 401) << answer.body;
            EXPECT_EQ(json::parse(answer.body), json({{"detail", detail}}));
            // Unlike the 403 of the matrix test, a 401 has to name the scheme the caller should
            // use.
            EXPECT_EQ(answer.header("www-authenticate"), "Bearer");
        }
    }
}

}  // namespace
}  // namespace teskar::test
