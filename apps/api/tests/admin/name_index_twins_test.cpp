// The unique indexes over folded site names and category pairs on databases that
// already hold case twins (stored before the indexes existed): a start logs each group
// of twins and goes on serving, one-at-a-time creates of a further twin are still
// refused, and the first start after the twins are renamed makes the indexes.
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "app/db/engine.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/logging.hpp"
#include "app/models/category_definition.hpp"
#include "app/models/site.hpp"
#include "app/security/tokens.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"
#include "support/http_client.hpp"
#include "support/in_process_server.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace api;

constexpr const char* kSiteIndex = "ux_sites_name_folded";
constexpr const char* kPairIndex = "ux_category_definitions_pair_folded";

// What the service logs under one logger's name while the object lives.
class CapturedLog {
  public:
    explicit CapturedLog(const std::string& logger)
        : logger_(get_logger(logger)),
          sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(lines_)) {
        logger_->sinks().push_back(sink_);
    }
    ~CapturedLog() {
        auto& sinks = logger_->sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::string text() const { return lines_.str(); }

  private:
    std::ostringstream lines_;
    std::shared_ptr<spdlog::logger> logger_;
    spdlog::sink_ptr sink_;
};

bool has_index(db::Engine& engine, const char* name) {
    db::Session s(engine, db::TransactionMode::Read);
    return db::existing_indexes(s).count(name) > 0;
}

// Twins as the code before the indexes could leave them: both indexes dropped, then
// sites "Dock 7" and "dock 7" and the pairs "Theft" / "Shop" and "THEFT" / "shop".
// Answers the lines the next start must log.
std::vector<std::string> store_twins(db::Engine& engine) {
    db::Session s(engine);
    s.execute(std::string("DROP INDEX ") + kSiteIndex);
    s.execute(std::string("DROP INDEX ") + kPairIndex);
    Site upper{.name = "Dock 7"}, lower{.name = "dock 7"}, other{.name = "Quay 2"};
    CategoryDefinition theft{.category = "Theft", .subcategory = "Shop"};
    CategoryDefinition shouted{.category = "THEFT", .subcategory = "shop"};
    for (Site* site : {&upper, &lower, &other}) s.add(*site);
    s.add(theft);
    s.add(shouted);
    s.commit();
    const auto id = [](std::int64_t value) { return "#" + std::to_string(value); };
    return {"Sites differ only in letter case: " + id(upper.id) + " \"Dock 7\", " + id(lower.id) +
                " \"dock 7\". Rename all but one",
            "Category definitions differ only in letter case: " + id(theft.id) +
                " \"Theft\" / \"Shop\", " + id(shouted.id) +
                " \"THEFT\" / \"shop\". Rename all "
                "but one"};
}

class NameIndexTwins : public SeededAppTest {
  protected:
    HttpResponse send(const std::string& method, const std::string& path, const Json& body) {
        return send_request(
            {method,
             "http://127.0.0.1:" + std::to_string(server_->port()) + "/api/v1" + path,
             {"Authorization: Bearer " + app_->token_for("manager", "manager"),
              "Content-Type: application/json"},
             body.is_null() ? "" : body.dump()});
    }
    // The start-up hook, as a restart of the service runs it; answers what it logged.
    std::string restart() {
        server_.reset();
        const CapturedLog log("teskar.db");
        app_->application().run_startup_hook();
        server_.emplace(app_->application().routes(), app_->context());
        return log.text();
    }

    std::optional<InProcessServer> server_;
};

TEST_P(NameIndexTwins, AStartLogsTwinsKeepsServingAndMakesTheIndexOnceTheyAreRenamed) {
    db::Engine& engine = app_->engine();
    ASSERT_TRUE(has_index(engine, kSiteIndex));
    ASSERT_TRUE(has_index(engine, kPairIndex));
    const std::vector<std::string> expected = store_twins(engine);

    const std::string logged = restart();
    for (const std::string& line : expected)
        EXPECT_NE(logged.find(line), std::string::npos) << logged;
    EXPECT_EQ(logged.find("Quay 2"), std::string::npos) << logged;
    EXPECT_FALSE(has_index(engine, kSiteIndex));
    EXPECT_FALSE(has_index(engine, kPairIndex));

    // Serving: the twins are listed, another twin is refused as ever, new names are stored.
    const HttpResponse sites = send("GET", "/sites", nullptr);
    ASSERT_EQ(sites.status, 200) << sites.body;
    std::vector<std::string> names;
    for (const Json& site : Json::parse(sites.body)) names.push_back(site["name"]);
    EXPECT_EQ(std::count(names.begin(), names.end(), "Dock 7"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "dock 7"), 1);
    EXPECT_EQ(send("POST", "/sites", {{"name", "DOCK 7"}}).status, 409);
    EXPECT_EQ(send("POST", "/categories", {{"category", "theft"}, {"subcategory", "SHOP"}}).status,
              409);
    EXPECT_EQ(send("POST", "/sites", {{"name", "Quay 3"}}).status, 201);

    // Renamed apart, the next start makes both indexes and logs nothing.
    db::Session s(engine);
    s.execute("UPDATE sites SET name = 'Dock 8' WHERE name = 'dock 7'");
    s.execute("UPDATE category_definitions SET subcategory = 'Car park' WHERE category = 'THEFT'");
    s.commit();
    EXPECT_EQ(restart(), "");
    EXPECT_TRUE(has_index(engine, kSiteIndex));
    EXPECT_TRUE(has_index(engine, kPairIndex));
}

TESKAR_ON_BOTH_BACKENDS(Backends, NameIndexTwins);

// The real program on its SQLite file: the start that meets twins logs them in its log
// file and answers.
TEST(NameIndexTwinsProgram, StartsOverTwinsAndLogsThem) {
    constexpr const char* kKey = "name-index-twins-test-signing-key-0123456789";
    TempDir temp;
    const auto data = temp / "data";
    const ServiceOptions options{data, 0, {{"JWT_SECRET", kKey}}};
    {
        ServiceProcess first(options);
        ASSERT_TRUE(first.wait_until_healthy()) << first.standard_error();
    }
    std::vector<std::string> expected;
    {
        db::Engine engine("sqlite:///" + (data / "teskar_platform.db").string());
        expected = store_twins(engine);
    }
    ServiceProcess service(options);
    ASSERT_TRUE(service.wait_until_healthy()) << service.standard_error();
    const std::string log = read_file(data / "logs" / "desktop-api.log");
    for (const std::string& line : expected) EXPECT_NE(log.find(line), std::string::npos) << log;
    const HttpResponse sites =
        http_get(service.url("/api/v1/sites"),
                 {"Authorization: Bearer " +
                  AccessTokens(kKey, 480).create("manager", "manager", utc_now())});
    EXPECT_EQ(sites.status, 200) << sites.body;
}

}  // namespace
}  // namespace teskar::test
