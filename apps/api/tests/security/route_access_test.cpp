// Who may call what, generated from the route table: every declared route against the
// seven sample accounts, in process, so that a new route is covered by being declared.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "app/http/route.hpp"
#include "app/http/route_context.hpp"
#include "support/api_client.hpp"
#include "support/sample_accounts.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using api::Json;
namespace http = api::http;

// The routes anyone may call; a route made public by mistake fails here.
const std::set<std::string> kPublicRoutes = {
    "GET /health",
    "GET /ready",
    "POST /api/v1/auth/login",
    "POST /api/v1/auth/token",
    "GET /openapi.json",
    "GET /docs",
    "GET /docs/swagger-ui-bundle.js",
    "GET /docs/swagger-ui.css",
    "GET /docs/favicon-32x32.png",
    "GET /redoc",
    "GET /redoc/redoc.standalone.js",
    "GET /redoc/logo-mini.svg",
};

std::string name_of(const http::Route& route) {
    return std::string(http::method_name(route.method)) + " " + route.path;
}

// A path of the route naming records that do not exist.
std::string missing_records(const std::string& path) {
    static const std::regex parameter(R"(\{[A-Za-z_][A-Za-z0-9_]*\})");
    return std::regex_replace(path, parameter, "999999");
}

class RouteAccess : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        app_ = new TestApp();
        app_->seed();
        for (const char* account : kSampleAccounts) {
            const Json login =
                app_->call_json("POST", "/api/v1/auth/login", "",
                                Json{{"username", account}, {"password", kSamplePassword}}.dump());
            tokens_[account] = login.at("access_token").get<std::string>();
        }
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }

    static TestApp* app_;
    static std::map<std::string, std::string> tokens_;
};
TestApp* RouteAccess::app_ = nullptr;
std::map<std::string, std::string> RouteAccess::tokens_;

TEST_F(RouteAccess, EveryDeclaredRouteAdmitsExactlyItsRoleGroup) {
    std::size_t checked = 0;
    for (const http::Route& route : app_->application().routes().routes()) {
        const std::string name = name_of(route);
        SCOPED_TRACE(name);
        EXPECT_EQ(route.access.is_public(), kPublicRoutes.count(name) == 1);
        if (route.access.is_public()) continue;
        const std::string path = missing_records(route.path);
        // A body the frame refuses after the role check, so that no record changes.
        const std::string body = route.body ? "[]" : "";

        const auto anonymous = app_->call(http::method_name(route.method), path, "", body);
        EXPECT_EQ(anonymous.status, 401);
        EXPECT_EQ(anonymous.body, R"({"detail":"Not authenticated"})");

        for (const char* account : kSampleAccounts) {
            SCOPED_TRACE(account);
            const auto answer =
                app_->call(http::method_name(route.method), path, tokens_[account], body);
            const bool refused_for_role =
                answer.status == 403 && answer.body == R"({"detail":"Insufficient role"})";
            // Roles the route's rules check are refused there, once the record is found.
            EXPECT_EQ(refused_for_role,
                      route.access.checks_role() && !route.access.admits(sample_role(account)))
                << answer.body;
            EXPECT_NE(answer.status, 401);
            EXPECT_NE(answer.status, 500) << answer.body;
        }
        ++checked;
    }
    EXPECT_GE(checked, 20u);
}

// The frame on its own: a request built as a value reaches the handler with the
// signed-in user and the validated query, and refusals take their documented shapes.
TEST_F(RouteAccess, ARouteIsCalledThroughItsDeclarationWithoutASocket) {
    const auto me = app_->call("GET", "/api/v1/auth/me", tokens_["dispatcher"]);
    EXPECT_EQ(me.status, 200);
    EXPECT_EQ(Json::parse(me.body)["username"], "dispatcher");
    EXPECT_EQ(me.content_type, "application/json");

    const auto bad_limit =
        app_->call("GET", "/api/v1/email/log?limit=0&record_type=report", tokens_["manager"]);
    EXPECT_EQ(bad_limit.status, 422);
    EXPECT_EQ(Json::parse(bad_limit.body)["detail"],
              Json::parse(R"([{"type":"greater_than_equal","loc":["query","limit"],
                               "msg":"Input should be greater than or equal to 1","input":"0",
                               "ctx":{"ge":1}}])"));

    const auto expired = app_->call("GET", "/api/v1/auth/me", "not-a-token");
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.headers, (http::HeaderList{{"WWW-Authenticate", "Bearer"}}));

    const auto created =
        app_->call("POST", "/api/v1/sites", tokens_["manager"], R"({"name":"In-process gate"})");
    EXPECT_EQ(created.status, 201);
    EXPECT_EQ(Json::parse(created.body)["name"], "In-process gate");
}

TEST(RouteTable, ARouteWithoutATransactionKindIsRefused) {
    http::RouteTable table;
    http::RouteFamily family(table, "/api/v1", "test");
    const auto handler = [](http::RouteContext&) -> http::Answer { return Json::object(); };
    EXPECT_THROW(family.add({.method = http::Method::Get,
                             .path = "/undecided",
                             .summary = "No transaction kind",
                             .access = http::Access::any_user(),
                             .handler = handler}),
                 std::logic_error);
    EXPECT_TRUE(table.routes().empty());
}

}  // namespace
}  // namespace teskar::test
