// Site names and category pairs stay unique without regard to letter case while their
// creates and renames race: three requests released together at the real HTTP server,
// on an SQLite file and on the PostgreSQL server. One is stored; the others get the
// 409 a request one at a time gets, and change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/json.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"
#include "support/http_client.hpp"
#include "support/in_process_server.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using api::Json;

constexpr int kTrials = 30;
constexpr const char* kDuplicateSite = "A site with this name already exists";
constexpr const char* kDuplicatePair = "This category and subcategory combination already exists";

struct Sent {
    std::string method;
    std::string path;
    Json body;
};

class AdminNameRaces : public SeededAppTest {
  protected:
    void SetUp() override {
        SeededAppTest::SetUp();
        if (!app_) return;
        server_.emplace(app_->application().routes(), app_->context());
        token_ = app_->token_for("manager", "manager");
    }
    void TearDown() override {
        server_.reset();
        app_.reset();
    }

    HttpResponse send(const Sent& request) const {
        return send_request(
            {request.method,
             "http://127.0.0.1:" + std::to_string(server_->port()) + "/api/v1" + request.path,
             {"Authorization: Bearer " + token_, "Content-Type: application/json"},
             request.body.dump()});
    }
    // The requests released at one moment, each from a thread of its own; the answers
    // in the order of `requests`.
    std::vector<HttpResponse> at_once(const std::vector<Sent>& requests) const {
        std::promise<void> go;
        const std::shared_future<void> start = go.get_future().share();
        std::vector<std::future<HttpResponse>> racers;
        for (const Sent& request : requests)
            racers.push_back(std::async(std::launch::async, [this, request, start] {
                start.wait();
                return send(request);
            }));
        go.set_value();
        std::vector<HttpResponse> answers;
        for (auto& racer : racers) answers.push_back(racer.get());
        return answers;
    }
    // The number one query with `text` bound as ":t" counts.
    std::int64_t count(const std::string& sql, const std::string& text = "") const {
        api::db::Session s(app_->engine(), api::db::TransactionMode::Read);
        return s
            .scalar<std::int64_t>(sql, text.empty() ? std::vector<api::db::Value>{}
                                                    : std::vector<api::db::Value>{text})
            .value_or(-1);
    }
    std::int64_t audit_events() const { return count("SELECT count(*) FROM audit_events"); }
    // The id of a new record made by one request alone.
    std::int64_t created(const Sent& request) const {
        const HttpResponse answer = send(request);
        EXPECT_EQ(answer.status, 201) << answer.body;
        return Json::parse(answer.body).at("id").get<std::int64_t>();
    }

    std::optional<InProcessServer> server_;
    std::string token_;
};

// The answers hold `won` once and the 409 `detail` for every other one.
void expect_one_winner(const std::vector<HttpResponse>& answers, long won, const char* detail) {
    std::vector<long> statuses;
    for (const HttpResponse& answer : answers) statuses.push_back(answer.status);
    std::sort(statuses.begin(), statuses.end());
    std::vector<long> expected(answers.size(), 409);
    expected.front() = won;
    std::string bodies;
    for (const HttpResponse& answer : answers) bodies += answer.body + "\n";
    EXPECT_EQ(statuses, expected) << bodies;
    for (const HttpResponse& answer : answers) {
        if (answer.status != 409) continue;
        EXPECT_EQ(Json::parse(answer.body), Json({{"detail", detail}})) << bodies;
    }
}

struct CreateRace {
    const char* what;
    std::function<std::vector<Sent>(const std::string& n)> twins;
    const char* detail;
    const char* stored;  // counts rows of the folded name of ":t"
    const char* name;    // what trial n's twins are called, before n
};

TEST_P(AdminNameRaces, CaseTwinCreatesStoreOneRowAndAnswer201And409) {
    const std::vector<CreateRace> races = {
        {"site",
         [](const std::string& n) {
             return std::vector<Sent>{{"POST", "/sites", {{"name", "Race Site " + n}}},
                                      {"POST", "/sites", {{"name", "race site " + n}}},
                                      {"POST", "/sites", {{"name", "Race Site " + n}}}};
         },
         kDuplicateSite, "SELECT count(*) FROM sites WHERE lower(name) = lower(:t)", "Race Site "},
        // Twins SQLite's lower() cannot tell: the database's own fold refuses them.
        {"site in Greek",
         [](const std::string& n) {
             return std::vector<Sent>{{"POST", "/sites", {{"name", "Οδός " + n}}},
                                      {"POST", "/sites", {{"name", "ΟΔΌΣ " + n}}},
                                      {"POST", "/sites", {{"name", "οδός " + n}}}};
         },
         kDuplicateSite,
         "SELECT count(*) FROM sites WHERE teskar_case_fold(name) = teskar_case_fold(:t)", "Οδός "},
        {"category pair",
         [](const std::string& n) {
             return std::vector<Sent>{
                 {"POST",
                  "/categories",
                  {{"category", "Race Category " + n}, {"subcategory", "Gate"}}},
                 {"POST",
                  "/categories",
                  {{"category", "race category " + n}, {"subcategory", "GATE"}}},
                 {"POST",
                  "/categories",
                  {{"category", "Race Category " + n}, {"subcategory", "Gate"}}}};
         },
         kDuplicatePair,
         "SELECT count(*) FROM category_definitions WHERE lower(category) = lower(:t) AND "
         "lower(subcategory) = 'gate'",
         "Race Category "},
    };
    for (const CreateRace& race : races) {
        SCOPED_TRACE(race.what);
        for (int trial = 1; trial <= kTrials; ++trial) {
            SCOPED_TRACE("trial " + std::to_string(trial));
            const std::string n = std::to_string(trial);
            const std::int64_t events = audit_events();
            expect_one_winner(at_once(race.twins(n)), 201, race.detail);
            EXPECT_EQ(count(race.stored, race.name + n), 1);
            // The winner's one "created" event; the refused requests added none.
            EXPECT_EQ(audit_events(), events + 1);
        }
    }
}

struct RenameRace {
    const char* what;
    std::function<Sent(const std::string& name)> create;  // a record of its own name
    std::function<Sent(std::int64_t id, const std::string& name)> rename;
    const char* detail;
    const char* stored;  // counts rows of one folded name (":t")
    const char* named;   // counts rows of one exact name (":t")
};

TEST_P(AdminNameRaces, CaseTwinRenamesKeepOneAndAnswer200And409) {
    const std::vector<RenameRace> races = {
        {"site",
         [](const std::string& name) {
             return Sent{"POST", "/sites", {{"name", name}}};
         },
         [](std::int64_t id, const std::string& name) {
             return Sent{"PATCH", "/sites/" + std::to_string(id), {{"name", name}}};
         },
         kDuplicateSite, "SELECT count(*) FROM sites WHERE lower(name) = lower(:t)",
         "SELECT count(*) FROM sites WHERE name = :t"},
        {"category pair",
         [](const std::string& name) {
             return Sent{"POST", "/categories", {{"category", name}, {"subcategory", "Dock"}}};
         },
         [](std::int64_t id, const std::string& name) {
             return Sent{"PATCH", "/categories/" + std::to_string(id), {{"category", name}}};
         },
         kDuplicatePair,
         "SELECT count(*) FROM category_definitions WHERE lower(category) = lower(:t) AND "
         "subcategory = 'Dock'",
         "SELECT count(*) FROM category_definitions WHERE category = :t"},
    };
    for (const RenameRace& race : races) {
        SCOPED_TRACE(race.what);
        for (int trial = 1; trial <= kTrials; ++trial) {
            SCOPED_TRACE("trial " + std::to_string(trial));
            const std::string n = std::to_string(trial);
            const std::string first = "Rename First " + n, second = "Rename Second " + n;
            const std::int64_t a = created(race.create(first));
            const std::int64_t b = created(race.create(second));
            const std::string name = "Renamed " + n;
            const std::int64_t events = audit_events();
            expect_one_winner(at_once({race.rename(a, name), race.rename(b, "RENAMED " + n)}), 200,
                              race.detail);
            EXPECT_EQ(count(race.stored, name), 1);
            // The refused rename kept its record's old name and wrote no event.
            EXPECT_EQ(count(race.named, first) + count(race.named, second), 1);
            EXPECT_EQ(audit_events(), events + 1);
        }
    }
}

TESKAR_ON_BOTH_BACKENDS(Backends, AdminNameRaces);

}  // namespace
}  // namespace teskar::test
