/*
 * Runs the service on a temporary data folder and checks over HTTP its readiness answers, its
 * documentation pages and the OpenAPI document it serves. Each fixture test calls start() first,
 * which waits until the service is healthy, and then builds its addresses with url(). The last
 * test needs no running service: it hands a small route table straight to the generator and reads
 * schemas, parameters and answers from the returned JSON.
 */
#include <gtest/gtest.h>

#include "app/docs/openapi.hpp"
#include "app/http/route_context.hpp"
#include "app/json.hpp"
#include "app/schemas/field.hpp"
#include "support/http_client.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

using api::Json;
namespace fs = std::filesystem;

// GoogleTest makes a new fixture object for each test, so no test sees another's data folder or
// service. Starting is left to the test, which can then choose the environment.
class ApplicationService : public ::testing::Test {
  protected:
    // The environment goes to the service as settings, as with DOCS_ENABLED below. When the
    // service does not become healthy, its own error output is added to the failure message.
    void start(std::map<std::string, std::string> environment = {}) {
        service_.emplace(ServiceOptions{data(), 0, std::move(environment), false});
        ASSERT_TRUE(service_->wait_until_healthy()) << service_->standard_error();
    }
    fs::path data() const { return temp_ / "data"; }
    std::string url(const std::string& path) const { return service_->url(path); }

    // Declared before service_ and therefore destroyed after it: the folder outlasts the service
    // object that works in it.
    TempDir temp_;
    // Empty until start() runs; url() dereferences it, so start() has to come first.
    std::optional<ServiceProcess> service_;
};

TEST_F(ApplicationService, ReadyChecksDatabaseAndStorageAndLeavesNoProbeFile) {
    start();
    const auto ready = http_get(url("/ready"));
    EXPECT_EQ(ready.status, 200);
    // Compared as text, so the order of the keys and the lack of spaces count too.
    EXPECT_EQ(ready.body,
              R"({"status":"ready","checks":{"database":"ok","evidence_storage":"ok"}})");
    // The test does not make this folder itself; it has to be there once the service is ready.
    EXPECT_TRUE(fs::is_directory(data() / "storage"));
    // The name has to match the one the service gives its probe file; after a rename there, this
    // line would pass whatever the probe leaves behind.
    EXPECT_FALSE(fs::exists(data() / "storage" / ".teskar-readiness"));
}

// The service starts with usable storage, which is broken only afterwards, so the 503 shows that
// readiness is worked out again while the service runs. The database still reports ok, since each
// check has its own result.
TEST_F(ApplicationService, ReadyAnswers503WhenTheEvidenceRootIsAFile) {
    start();
    // The folder has to go first, because a regular file cannot take its name while it exists.
    fs::remove_all(data() / "storage");
    write_file(data() / "storage", "not a folder");
    const auto ready = http_get(url("/ready"));
    EXPECT_EQ(ready.status, 503);
    // Unlike the 200 answer, the failing one wraps the same status and checks in a detail member.
    EXPECT_EQ(
        ready.body,
        R"({"detail":{"status":"not-ready","checks":{"database":"ok","evidence_storage":"failed"}}})");
    // Liveness does not look at the disk.
    EXPECT_EQ(http_get(url("/health")).status, 200);
}

TEST_F(ApplicationService, DocumentationPagesServeTheirViewersFromTheService) {
    start();
    // Each page is paired with the scripts and styles it must name and the service must deliver.
    const std::vector<std::pair<std::string, std::vector<std::string>>> pages = {
        {"/docs", {"/docs/swagger-ui-bundle.js", "/docs/swagger-ui.css"}},
        {"/redoc", {"/redoc/redoc.standalone.js"}},
    };
    for (const auto& [page, assets] : pages) {
        SCOPED_TRACE(page);
        const auto html = http_get(url(page));
        EXPECT_EQ(html.status, 200);
        EXPECT_EQ(html.header("content-type"), "text/html; charset=utf-8");
        EXPECT_NE(html.body.find("<title>Y.M.I.R. FOLM Local Hub API"), std::string::npos);
        EXPECT_NE(html.body.find("/openapi.json"), std::string::npos);
        // The search covers the whole page text, so even a harmless mention of these four letters
        // in a title or comment would fail; page and asset references must be relative to the
        // service.
        EXPECT_EQ(html.body.find("http"), std::string::npos) << "loads something from elsewhere";
        for (const std::string& asset : assets) {
            SCOPED_TRACE(asset);
            // The quotes around the path make sure that the whole reference matches and not just
            // the start of a longer one.
            EXPECT_NE(html.body.find('"' + asset + '"'), std::string::npos);
            const auto file = http_get(url(asset));
            EXPECT_EQ(file.status, 200);
            // A size floor tells a real viewer bundle from an empty or very short answer that also
            // has status 200.
            EXPECT_GT(file.body.size(), 100'000u);
            // ReDoc's bundle would load its logo from its makers' site.
            EXPECT_EQ(file.body.find("https://cdn."), std::string::npos);
        }
    }
    // What the pages show beside the viewers.
    const std::vector<std::pair<std::string, std::string>> images = {
        {"/docs/favicon-32x32.png", "image/png"}, {"/redoc/logo-mini.svg", "image/svg+xml"}};
    // The types are compared exactly; browsers show an SVG as an image only when it is served as
    // image/svg+xml.
    for (const auto& [path, type] : images) {
        SCOPED_TRACE(path);
        const auto image = http_get(url(path));
        EXPECT_EQ(image.status, 200);
        EXPECT_EQ(image.header("content-type"), type);
        EXPECT_FALSE(image.body.empty());
    }
}

TEST_F(ApplicationService, OpenApiIsGeneratedFromTheRouteTable) {
    start();
    const auto response = http_get(url("/openapi.json"));
    // Fatal, because parsing an error page as the description would only hide the real cause.
    ASSERT_EQ(response.status, 200);
    const Json description = Json::parse(response.body);
    // The whole info object is compared, so an added member fails here too.
    EXPECT_EQ(description["info"],
              Json({{"title", "Y.M.I.R. FOLM Local Hub API"}, {"version", "1.0.0"}}));
    EXPECT_TRUE(description["paths"]["/health"].contains("get"));
    EXPECT_TRUE(description["paths"]["/ready"].contains("get"));
    // The documentation routes do answer requests but are left out of their own description.
    EXPECT_FALSE(description["paths"].contains("/docs"));
    EXPECT_FALSE(description["paths"].contains("/openapi.json"));

    // The documentation pages offer the password form against the token route.
    EXPECT_EQ(description["components"]["securitySchemes"]["OAuth2PasswordBearer"],
              Json::parse(R"({"type":"oauth2","flows":{"password":{"scopes":{},
                              "tokenUrl":"/api/v1/auth/token"}}})"));
    const Json& log = description["paths"]["/api/v1/email/log"]["get"];
    // The name must equal the key under securitySchemes, since that is how an operation refers to
    // its scheme; the empty array asks for no scopes.
    EXPECT_EQ(log["security"], Json::parse(R"([{"OAuth2PasswordBearer":[]}])"));
    EXPECT_EQ(log["description"], "Roles: super-admin, admin, manager.");
    // Parameters are checked by position: limit comes first and record_type second, so reordering
    // the route's query declaration breaks these lines.
    EXPECT_EQ(log["parameters"][0], Json::parse(R"({"name":"limit","in":"query","required":false,
                              "schema":{"type":"integer","minimum":1,"maximum":2000,"default":250}})"));
    EXPECT_EQ(log["parameters"][1]["name"], "record_type");
    // Bounds belong to the route: this limit stops at 500 with a default of 50, while the email
    // log's goes to 2000 with 250.
    EXPECT_EQ(description["paths"]["/api/v1/system/backups"]["get"]["parameters"][0]["schema"],
              Json::parse(R"({"type":"integer","minimum":1,"maximum":500,"default":50})"));
    // Public operations say so; a client calls them without a token.
    for (const char* path : {"/health", "/ready", "/api/v1/auth/login", "/api/v1/auth/token"}) {
        const Json& methods = description["paths"][path];
        // begin() takes the first method of the path whatever it is, so one loop serves both GET
        // and POST routes.
        EXPECT_EQ(methods.begin()->at("security"), Json::array()) << path;
        EXPECT_FALSE(methods.begin()->contains("x-roles")) << path;
    }
    EXPECT_EQ(log["x-roles"], Json::array({"super-admin", "admin", "manager"}));
    EXPECT_EQ(description["servers"], Json::parse(R"([{"url":"/"}])"));
    // OAuth2's password grant sends its fields form-encoded, so the token route cannot describe a
    // JSON body.
    EXPECT_TRUE(
        description["paths"]["/api/v1/auth/token"]["post"]["requestBody"]["content"].contains(
            "application/x-www-form-urlencoded"));
}

TEST_F(ApplicationService, DocumentationRoutesDoNotExistWhenDisabled) {
    start({{"DOCS_ENABLED", "false"}});
    // The list mixes pages, the description and an asset, because the setting has to remove all of
    // these kinds together.
    for (const char* path : {"/docs", "/redoc", "/openapi.json", "/docs/swagger-ui-bundle.js"}) {
        SCOPED_TRACE(path);
        const auto response = http_get(url(path));
        EXPECT_EQ(response.status, 404);
        EXPECT_EQ(response.body, R"({"detail":"Not Found"})");
    }
    // Shows that the 404 answers come from the setting and not from a service that answers
    // nothing.
    EXPECT_EQ(http_get(url("/health")).status, 200);
}

// The generator on a table of its own: records become schemas, path parameters and
// validation answers appear, unlisted routes do not.
TEST(OpenApi, DescribesRecordsParametersAndValidation) {
    using namespace api::schemas;
    // Both records are static because others refer to them: create nests site, and the routes hold
    // the addresses of both.
    static const RecordSpec site{"SiteRead", {text("name"), integer("radius").range(1, 500)}};
    static const RecordSpec create{
        "UserCreate",
        {text("username").length(3, 80), text("role").defaults_to("staff"),
         email("email").optional().or_null(), record_list("sites", site)}};

    using api::http::Access;
    using api::http::Method;
    using api::http::Transaction;
    api::http::RouteTable table;
    // The prefix goes before each route's path, so the empty path of the first route stands for
    // /api/v1/users itself.
    api::http::RouteFamily users(table, "/api/v1/users", "administration");
    const auto handler = [](api::http::RouteContext&) -> api::http::Answer {
        return api::http::Reply::no_content();
    };
    // Designated initializers must follow the order in which RouteSpec declares its members; the
    // ones left out keep their defaults.
    users.add({
        {.method = Method::Post,
         .path = "",
         .summary = "Create a user",
         .access = Access::roles(api::roles::kUserAdministrators),
         .transaction = Transaction::Write,
         .handler = handler,
         .body = &create,
         .answer = &site,
         .status = 201},
        {.method = Method::Get,
         .path = "/{user_id}/sites",
         .summary = "Sites",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = handler,
         .query = {api::http::choice_param("kind", {"a", "b"}), api::http::datetime_param("at")},
         .answer = &site,
         .answer_is_list = true},
        {.method = Method::Get,
         .path = "/hidden",
         .summary = "Hidden",
         .access = Access::public_route(),
         .transaction = Transaction::None,
         .handler = handler,
         .listed = false},
    });

    const Json doc = api::docs::build_openapi(table, "Title", "2.0");
    const Json& post = doc["paths"]["/api/v1/users"]["post"];
    EXPECT_EQ(post["tags"], Json::array({"administration"}));
    EXPECT_EQ(post["requestBody"]["content"]["application/json"]["schema"]["$ref"],
              "#/components/schemas/UserCreate");
    // The status of 201 moves the success answer away from 200, and its schema is the record named
    // by answer.
    EXPECT_EQ(post["responses"]["201"]["content"]["application/json"]["schema"]["$ref"],
              "#/components/schemas/SiteRead");
    // The route declares no refusals; its checked body alone brings the 422.
    EXPECT_TRUE(post["responses"].contains("422"));
    EXPECT_EQ(post["description"], "Roles: super-admin, admin.");

    const Json& list = doc["paths"]["/api/v1/users/{user_id}/sites"]["get"];
    // Path parameters come before the query ones, which keep their declared order: user_id is 0,
    // kind is 1 and at is 2.
    EXPECT_EQ(list["parameters"][0]["name"], "user_id");
    EXPECT_EQ(list["parameters"][0]["in"], "path");
    EXPECT_EQ(list["parameters"][1], Json::parse(R"({"name":"kind","in":"query","required":false,
                              "schema":{"type":"string","enum":["a","b"]}})"));
    EXPECT_EQ(list["parameters"][2]["schema"]["format"], "date-time");
    EXPECT_EQ(list["description"], "Any signed-in user.");
    // answer_is_list wraps the record in an array; without it the schema would describe a single
    // site.
    EXPECT_EQ(list["responses"]["200"]["content"]["application/json"]["schema"]["type"], "array");
    // Here the 422 comes without a body: the query parameters are checked.
    EXPECT_TRUE(list["responses"].contains("422"));
    EXPECT_FALSE(doc["paths"].contains("/api/v1/users/hidden"));

    const Json& user_schema = doc["components"]["schemas"]["UserCreate"];
    // Follows the order of the fields and not the alphabet. role is left out for its default and
    // email for optional().
    EXPECT_EQ(user_schema["required"], Json::array({"username", "sites"}));
    EXPECT_EQ(user_schema["properties"]["username"]["maxLength"], 80);
    EXPECT_EQ(user_schema["properties"]["role"]["default"], "staff");
    // or_null() adds null as the second alternative, after the schema of the address itself.
    EXPECT_EQ(user_schema["properties"]["email"]["anyOf"][1]["type"], "null");
    // The nested record is a reference to the same SiteRead entry that the answers use, not a copy
    // inside UserCreate.
    EXPECT_EQ(user_schema["properties"]["sites"]["items"]["$ref"], "#/components/schemas/SiteRead");
    EXPECT_EQ(doc["components"]["schemas"]["SiteRead"]["properties"]["radius"]["maximum"], 500);
}

}  // namespace
}  // namespace teskar::test
