/*
 * Starts the real service as a separate process for each fixture test and checks its answers over
 * HTTP: readiness, liveness, documentation pages and the generated API description. Such a test
 * first calls start() with the environment it needs, which launches the service on a data folder
 * inside a temporary directory and waits until it is healthy; requests then go through url(). The
 * last test needs no process: it fills a route table by hand, passes it to the generator and
 * inspects the resulting JSON.
 */
#include <gtest/gtest.h>

#include "app/docs/openapi.hpp"
#include "app/json.hpp"
#include "app/schemas/field.hpp"
#include "support/http_client.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

using api::Json;
namespace fs = std::filesystem;

// Members are destroyed in reverse order, so the service object goes before the temporary
// directory that holds its data. Keep temp_ declared first.
class ApplicationService : public ::testing::Test {
  protected:
    // Has to run before url(), because service_ is empty until then. Variables for the process
    // must be passed here, as it is launched at once.
    void start(std::map<std::string, std::string> environment = {}) {
        service_.emplace(ServiceOptions{data(), 0, std::move(environment), false});
        ASSERT_TRUE(service_->wait_until_healthy()) << service_->standard_error();
    }
    fs::path data() const { return temp_ / "data"; }
    std::string url(const std::string& path) const { return service_->url(path); }

    TempDir temp_;
    std::optional<ServiceProcess> service_;
};

TEST_F(ApplicationService, ReadyChecksDatabaseAndStorageAndLeavesNoProbeFile) {
    start();
    const auto ready = http_get(url("/ready"));
    EXPECT_EQ(ready.status, 200);
    // Compared as text, so key order and spacing count too.
    EXPECT_EQ(ready.body,
              R"({"status":"ready","checks":{"database":"ok","evidence_storage":"ok"}})");
    EXPECT_TRUE(fs::is_directory(data() / "storage"));
    EXPECT_FALSE(fs::exists(data() / "storage" / ".teskar-readiness"));
}

TEST_F(ApplicationService, ReadyAnswers503WhenTheEvidenceRootIsAFile) {
    start();
    // The swap happens after start(), so a 503 proves that storage is checked at request time and
    // not remembered from startup. The folder must go first, since a file cannot be created where
    // a directory stands.
    fs::remove_all(data() / "storage");
    write_file(data() / "storage", "not a folder");
    const auto ready = http_get(url("/ready"));
    EXPECT_EQ(ready.status, 503);
    EXPECT_EQ(
        ready.body,
        R"({"detail":{"status":"not-ready","checks":{"database":"ok","evidence_storage":"failed"}}})");
    // Liveness does not look at the disk.
    EXPECT_EQ(http_get(url("/health")).status, 200);
}

TEST_F(ApplicationService, DocumentationPagesServeTheirViewersFromTheService) {
    start();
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
        // Matches the bare text anywhere in the page, so an absolute URL of either scheme fails
        // the test.
        EXPECT_EQ(html.body.find("http"), std::string::npos) << "loads something from elsewhere";
        for (const std::string& asset : assets) {
            SCOPED_TRACE(asset);
            // The surrounding quotes force a match on the whole path: a longer one such as
            // /docs/swagger-ui.css.map would not count.
            EXPECT_NE(html.body.find('"' + asset + '"'), std::string::npos);
            const auto file = http_get(url(asset));
            EXPECT_EQ(file.status, 200);
            // A short error page or placeholder would stay below this size.
            EXPECT_GT(file.body.size(), 100'000u);
        }
    }
}

TEST_F(ApplicationService, OpenApiIsGeneratedFromTheRouteTable) {
    start();
    const auto response = http_get(url("/openapi.json"));
    ASSERT_EQ(response.status, 200);
    const Json description = Json::parse(response.body);
    EXPECT_EQ(description["info"],
              Json({{"title", "Y.M.I.R. FOLM Local Hub API"}, {"version", "1.0.0"}}));
    EXPECT_TRUE(description["paths"]["/health"].contains("get"));
    EXPECT_TRUE(description["paths"]["/ready"].contains("get"));
    // The documentation routes are served but must not describe themselves.
    EXPECT_FALSE(description["paths"].contains("/docs"));
    EXPECT_FALSE(description["paths"].contains("/openapi.json"));
}

TEST_F(ApplicationService, DocumentationRoutesDoNotExistWhenDisabled) {
    start({{"DOCS_ENABLED", "false"}});
    for (const char* path : {"/docs", "/redoc", "/openapi.json", "/docs/swagger-ui-bundle.js"}) {
        SCOPED_TRACE(path);
        const auto response = http_get(url(path));
        EXPECT_EQ(response.status, 404);
        EXPECT_EQ(response.body, R"({"detail":"Not Found"})");
    }
    // Shows that the 404 answers came from a running service with only its documentation switched
    // off.
    EXPECT_EQ(http_get(url("/health")).status, 200);
}

// The generator on a table of its own: records become schemas, path parameters and
// validation answers appear, unlisted routes do not.
TEST(OpenApi, DescribesRecordsParametersAndValidation) {
    using namespace api::schemas;
    // The routes below take the addresses of these records, so the records must outlive the table;
    // static storage ensures that.
    static const RecordSpec site{"SiteRead", {text("name"), integer("radius").range(1, 500)}};
    // One field for each case: plain and required, with a default, optional and nullable, and a
    // list of another record.
    static const RecordSpec create{
        "UserCreate",
        {text("username").length(3, 80), text("role").defaults_to("staff"),
         email("email").optional().or_null(), record_list("sites", site)}};

    api::http::RouteTable table;
    api::http::RouteGroup users(table, "/api/v1/users", "administration");
    // Needed only to register the routes; no request is sent in this test.
    const auto handler = [](api::http::Request&) { return api::http::Reply::no_content(); };
    // An empty path stands for the group's prefix itself, so this route appears as /api/v1/users.
    users.post(
        "", {.summary = "Create a user", .body = &create, .answer = &site, .success_status = 201},
        handler);
    users.get("/{user_id}/sites", {.summary = "Sites", .answer = &site, .answer_is_list = true},
              handler);
    users.get("/hidden", {.summary = "Hidden", .listed = false}, handler);

    const Json doc = api::docs::build_openapi(table, "Title", "2.0");
    const Json& post = doc["paths"]["/api/v1/users"]["post"];
    EXPECT_EQ(post["tags"], Json::array({"administration"}));
    EXPECT_EQ(post["requestBody"]["content"]["application/json"]["schema"]["$ref"],
              "#/components/schemas/UserCreate");
    EXPECT_EQ(post["responses"]["201"]["content"]["application/json"]["schema"]["$ref"],
              "#/components/schemas/SiteRead");
    // This route takes a body that can fail validation. The GET below has just a path parameter
    // and must not list 422.
    EXPECT_TRUE(post["responses"].contains("422"));

    const Json& list = doc["paths"]["/api/v1/users/{user_id}/sites"]["get"];
    EXPECT_EQ(list["parameters"][0]["name"], "user_id");
    EXPECT_EQ(list["parameters"][0]["in"], "path");
    EXPECT_EQ(list["responses"]["200"]["content"]["application/json"]["schema"]["type"], "array");
    EXPECT_FALSE(list["responses"].contains("422"));
    EXPECT_FALSE(doc["paths"].contains("/api/v1/users/hidden"));

    const Json& user_schema = doc["components"]["schemas"]["UserCreate"];
    // role has a default and email is optional, so neither is required, although all four fields
    // are properties.
    EXPECT_EQ(user_schema["required"], Json::array({"username", "sites"}));
    EXPECT_EQ(user_schema["properties"]["username"]["maxLength"], 80);
    EXPECT_EQ(user_schema["properties"]["role"]["default"], "staff");
    // Index 1 is the second alternative: null is expected after the type of the value itself.
    EXPECT_EQ(user_schema["properties"]["email"]["anyOf"][1]["type"], "null");
    EXPECT_EQ(user_schema["properties"]["sites"]["items"]["$ref"], "#/components/schemas/SiteRead");
    EXPECT_EQ(doc["components"]["schemas"]["SiteRead"]["properties"]["radius"]["maximum"], 500);
}

}  // namespace
}  // namespace teskar::test
