// The unique indexes over folded site names and category pairs on databases that
// already hold case twins: stored before the indexes existed, or under the older
// indexes over lower(), which fold ASCII letters only (SQLite's lower(), PostgreSQL's in
// a database of the C locale). A start logs each group of twins and goes on serving, a
// further twin is still refused, renaming keeps working, and the first start after the
// twins are renamed makes the indexes and drops the older ones.
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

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

constexpr const char* kSiteIndex = "ux_sites_name_case_fold";
constexpr const char* kPairIndex = "ux_category_definitions_pair_case_fold";
// Those of earlier versions, over lower().
constexpr const char* kOlderSiteIndex = "ux_sites_name_folded";
constexpr const char* kOlderPairIndex = "ux_category_definitions_pair_folded";
constexpr const char* kDuplicateSite = "A site with this name already exists";
constexpr const char* kDuplicatePair = "This category and subcategory combination already exists";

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

// A database as an earlier version left it, with twins it let in.
struct Earlier {
    const char* what;
    bool older_indexes;  // the indexes over lower(); none at all otherwise
    std::vector<std::string> site_twins;
    std::vector<std::pair<std::string, std::string>> pair_twins;
    std::string other_site;  // stored beside them, twin of none
    // Sent while the twins are stored: a further twin of each kind, a new site, the new
    // site name every twin but the first takes ("+" added for each one after the next)
    // and the new subcategory of the last pair.
    std::string further_site_twin;
    std::pair<std::string, std::string> further_pair_twin;
    std::string new_site;
    std::string renamed_site;
    std::string renamed_subcategory;
};

const std::vector<Earlier>& earlier_databases() {
    static const std::vector<Earlier> all = {
        {"before the indexes",
         false,
         {"Dock 7", "dock 7"},
         {{"Theft", "Shop"}, {"THEFT", "shop"}},
         "Quay 2",
         "DOCK 7",
         {"theft", "SHOP"},
         "Quay 3",
         "Dock 8",
         "Car park"},
        {"under the indexes over lower()",
         true,
         {"кир1", "КИР1", "Кир1"},
         {{"Кат", "Ψ"}, {"КАТ", "ψ"}},
         "Пирс 2",
         "КиР1",
         {"кат", "Ψ"},
         "Пирс 3",
         "КИР2",
         "Χ"},
    };
    return all;
}

// The twins of `earlier` and a site of another name stored as that version could, its
// indexes left in place of the current ones; the fold function goes too on PostgreSQL,
// where earlier versions did not make it. Answers the lines the next start must log.
std::vector<std::string> store_twins(db::Engine& engine, const Earlier& earlier) {
    db::Session s(engine);
    const bool postgres = engine.dialect() == db::Dialect::Postgresql;
    s.execute(std::string("DROP INDEX ") + kSiteIndex);
    s.execute(std::string("DROP INDEX ") + kPairIndex);
    if (postgres) {
        s.execute("DROP FUNCTION teskar_case_fold(text)");
        s.execute("DROP COLLATION teskar_unicode_case");
    }
    if (earlier.older_indexes) {
        const auto lower = [&](const char* column) {
            return std::string("lower(") + column + (postgres ? " COLLATE \"C\")" : ")");
        };
        s.execute(std::string("CREATE UNIQUE INDEX ") + kOlderSiteIndex + " ON sites (" +
                  lower("name") + ")");
        s.execute(std::string("CREATE UNIQUE INDEX ") + kOlderPairIndex +
                  " ON category_definitions (" + lower("category") + ", " + lower("subcategory") +
                  ")");
    }
    const auto id = [](std::int64_t value) { return "#" + std::to_string(value); };
    std::string sites, pairs;
    for (const std::string& name : earlier.site_twins) {
        Site site{.name = name};
        s.add(site);
        sites += (sites.empty() ? "" : ", ") + id(site.id) + " " + Json(name).dump();
    }
    Site other{.name = earlier.other_site};
    s.add(other);
    for (const auto& [category, subcategory] : earlier.pair_twins) {
        CategoryDefinition pair{.category = category, .subcategory = subcategory};
        s.add(pair);
        pairs += (pairs.empty() ? "" : ", ") + id(pair.id) + " " + Json(category).dump() + " / " +
                 Json(subcategory).dump();
    }
    s.commit();
    return {"Sites differ only in letter case: " + sites + ". Rename all but one",
            "Category definitions differ only in letter case: " + pairs + ". Rename all but one"};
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
    // The body of an answer that must have `status`.
    static Json answer(const HttpResponse& response, long status) {
        EXPECT_EQ(response.status, status) << response.body;
        return response.status == status ? Json::parse(response.body) : Json::array();
    }
    static void expect_refused(const HttpResponse& response, const char* detail) {
        EXPECT_EQ(response.status, 409) << response.body;
        EXPECT_EQ(response.body, Json({{"detail", detail}}).dump());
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
    for (const Earlier& earlier : earlier_databases()) {
        SCOPED_TRACE(earlier.what);
        ASSERT_TRUE(has_index(engine, kSiteIndex));
        ASSERT_TRUE(has_index(engine, kPairIndex));
        const std::vector<std::string> expected = store_twins(engine, earlier);

        const std::string logged = restart();
        for (const std::string& line : expected)
            EXPECT_NE(logged.find(line), std::string::npos) << logged;
        EXPECT_EQ(logged.find(earlier.other_site), std::string::npos) << logged;
        EXPECT_FALSE(has_index(engine, kSiteIndex));
        EXPECT_FALSE(has_index(engine, kPairIndex));
        EXPECT_EQ(has_index(engine, kOlderSiteIndex), earlier.older_indexes);

        // Serving: the twins are listed, another twin is refused as ever, new names are
        // stored.
        std::map<std::string, std::int64_t> sites;
        for (const Json& site : answer(send("GET", "/sites", nullptr), 200))
            sites[site["name"].get<std::string>()] = site["id"].get<std::int64_t>();
        for (const std::string& twin : earlier.site_twins) EXPECT_EQ(sites.count(twin), 1u) << twin;
        expect_refused(send("POST", "/sites", {{"name", earlier.further_site_twin}}),
                       kDuplicateSite);
        const auto& [category, subcategory] = earlier.further_pair_twin;
        expect_refused(
            send("POST", "/categories", {{"category", category}, {"subcategory", subcategory}}),
            kDuplicatePair);
        answer(send("POST", "/sites", {{"name", earlier.new_site}}), 201);

        // Renaming works: a twin may not take the name of another, and every twin but one
        // is renamed apart.
        const std::string first = "/sites/" + std::to_string(sites[earlier.site_twins.front()]);
        expect_refused(send("PATCH", first, {{"name", earlier.site_twins.back()}}), kDuplicateSite);
        for (std::size_t i = 1; i < earlier.site_twins.size(); ++i)
            answer(send("PATCH", "/sites/" + std::to_string(sites[earlier.site_twins[i]]),
                        {{"name", earlier.renamed_site + std::string(i - 1, '+')}}),
                   200);
        for (const Json& pair : answer(send("GET", "/categories", nullptr), 200))
            if (pair["category"] == earlier.pair_twins.back().first)
                answer(send("PATCH", "/categories/" + std::to_string(pair["id"].get<int>()),
                            {{"subcategory", earlier.renamed_subcategory}}),
                       200);

        // The next start makes both indexes, drops the older ones and logs nothing.
        EXPECT_EQ(restart(), "");
        for (const char* index : {kSiteIndex, kPairIndex}) EXPECT_TRUE(has_index(engine, index));
        for (const char* index : {kOlderSiteIndex, kOlderPairIndex})
            EXPECT_FALSE(has_index(engine, index));
        expect_refused(send("POST", "/sites", {{"name", earlier.further_site_twin}}),
                       kDuplicateSite);
    }
}

TESKAR_ON_BOTH_BACKENDS(Backends, NameIndexTwins);

// The real program on an SQLite file an earlier version left with twins under its index
// over lower(): the start logs them in its log file and answers.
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
        expected = store_twins(engine, earlier_databases().back());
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
