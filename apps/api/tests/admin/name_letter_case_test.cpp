// Site names and category pairs are unique without regard to letter case in every
// script, alike on an SQLite file and on the PostgreSQL server: through the real HTTP
// server, the first of two twins is stored and the second refused with 409, a rename
// onto a twin likewise, and the unique index refuses a twin that skips the check.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/db/errors.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/models/category_definition.hpp"
#include "app/models/site.hpp"
#include "support/backend_fixtures.hpp"
#include "support/http_client.hpp"
#include "support/in_process_server.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using api::Json;

constexpr const char* kDuplicateSite = "A site with this name already exists";
constexpr const char* kDuplicatePair = "This category and subcategory combination already exists";

struct Pair {
    std::string category, subcategory;
};

// Runs the app of SeededAppTest behind a listening server, so a test covers routing, the sign-in
// token, JSON and the database together. The tests store a first record with created(), then send
// its twin and compare records() before and after.
class NameLetterCase : public SeededAppTest {
  protected:
    void SetUp() override {
        SeededAppTest::SetUp();
        // A return inside the base SetUp() does not end this one, so it has to stop by itself when
        // no app was built; the next line would otherwise read an empty app_.
        if (!app_) return;
        server_.emplace(app_->application().routes(), app_->context());
    }
    void TearDown() override {
        // The server was built from the app's routes and context, so it goes first and the app
        // after it.
        server_.reset();
        app_.reset();
    }

    HttpResponse send(const std::string& method, const std::string& path, const Json& body) const {
        return send_request(
            {method,
             "http://127.0.0.1:" + std::to_string(server_->port()) + "/api/v1" + path,
             {"Authorization: Bearer " + app_->token_for("manager", "manager"),
              "Content-Type: application/json"},
             body.dump()});
    }
    // The id of a record one request stores (201).
    std::int64_t created(const std::string& path, const Json& body) const {
        // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that
        // returns a value. After a failure the caller gets 0 and the test goes on.
        const HttpResponse answer = send("POST", path, body);
        EXPECT_EQ(answer.status, 201) << body.dump() << " " << answer.body;
        return answer.status == 201 ? Json::parse(answer.body).at("id").get<std::int64_t>() : 0;
    }
    std::int64_t count(const std::string& sql) const {
        api::db::Session s(app_->engine(), api::db::TransactionMode::Read);
        // A query without a value gives -1, which no real count can equal.
        return s.scalar<std::int64_t>(sql).value_or(-1);
    }
    // One sum over sites, categories and audit events: a refused request that still wrote its
    // audit row would change it too.
    std::int64_t records() const {
        return count(
            "SELECT (SELECT count(*) FROM sites) + (SELECT count(*) FROM "
            "category_definitions) + (SELECT count(*) FROM audit_events)");
    }

    std::optional<InProcessServer> server_;
};

void expect_refused(const HttpResponse& answer, const char* detail) {
    EXPECT_EQ(answer.status, 409) << answer.body;
    // The whole body is compared, so an extra member next to the detail fails the test as well.
    EXPECT_EQ(answer.body, Json({{"detail", detail}}).dump());
}

TEST_P(NameLetterCase, TwinsInEveryScriptAreStoredOnceAndRefusedWith409) {
    struct Twins {
        const char* what;
        std::string first, second;
    };
    // The Greek final sigma is the hard case: lowering "ΟΔΟΣ" letter by letter ends in σ, while
    // "Οδος" ends in ς, so the two match only if both forms of sigma count as one letter.
    const std::vector<Twins> sites = {
        {"Cyrillic", "кир1", "КИР1"},
        {"Greek", "Ωmega", "ωMEGA"},
        {"Greek final sigma", "Οδος 4", "ΟΔΟΣ 4"},
        {"ASCII", "Dock 9", "DOCK 9"},
    };
    for (const Twins& twins : sites) {
        SCOPED_TRACE(twins.what);
        created("/sites", {{"name", twins.first}});
        const std::int64_t before = records();
        expect_refused(send("POST", "/sites", {{"name", twins.second}}), kDuplicateSite);
        EXPECT_EQ(records(), before);
    }
    struct PairTwins {
        const char* what;
        Pair first, second;
    };
    // Both halves of a pair change case together, so the comparison has to ignore case in the
    // category and in the subcategory.
    const std::vector<PairTwins> pairs = {
        {"Cyrillic and Greek", {"Кат", "Ψ"}, {"КАТ", "ψ"}},
        {"ASCII", {"Perimeter", "Gate"}, {"PERIMETER", "gate"}},
    };
    for (const PairTwins& twins : pairs) {
        SCOPED_TRACE(twins.what);
        created("/categories",
                {{"category", twins.first.category}, {"subcategory", twins.first.subcategory}});
        const std::int64_t before = records();
        expect_refused(
            send("POST", "/categories",
                 {{"category", twins.second.category}, {"subcategory", twins.second.subcategory}}),
            kDuplicatePair);
        EXPECT_EQ(records(), before);
    }

    // Other letters are other names, even where they look alike.
    for (const char* name : {"Cafe", "Café", "Omega", "Ωmega 2"})
        created("/sites", {{"name", name}});
    // "Кат" is already stored with "Ψ". Uniqueness belongs to the pair, so the same category with
    // another subcategory is accepted.
    created("/categories", {{"category", "Кат"}, {"subcategory", "Ф"}});
}

TEST_P(NameLetterCase, RenamesOntoATwinAreRefusedAndOntoTheirOwnNameAllowed) {
    const std::int64_t east = created("/sites", {{"name", "Восток"}});
    const std::int64_t west = created("/sites", {{"name", "Запад"}});
    const std::int64_t theft = created("/categories", {{"category", "Κλοπή"}, {"subcategory", ""}});
    const std::int64_t loss =
        created("/categories", {{"category", "Απώλεια"}, {"subcategory", ""}});
    const std::int64_t before = records();

    // Changing "Запад" to "ВОСТОК" meets the stored "Восток", which differs from it only in case.
    expect_refused(send("PATCH", "/sites/" + std::to_string(west), {{"name", "ВОСТОК"}}),
                   kDuplicateSite);
    // Only the category is sent. Both records have the same subcategory, so the new category alone
    // makes the pairs collide.
    expect_refused(send("PATCH", "/categories/" + std::to_string(loss), {{"category", "ΚΛΟΠΉ"}}),
                   kDuplicatePair);
    EXPECT_EQ(records(), before);

    // The record's own row must not count as its twin, otherwise nobody could correct the case of
    // a name.
    const HttpResponse recased =
        send("PATCH", "/sites/" + std::to_string(east), {{"name", "ВОСТОК"}});
    EXPECT_EQ(recased.status, 200) << recased.body;
    const HttpResponse recategorised =
        send("PATCH", "/categories/" + std::to_string(theft), {{"category", "ΚΛΟΠΉ"}});
    EXPECT_EQ(recategorised.status, 200) << recategorised.body;
}

// What a request racing another gets from the database itself: a twin that passed no
// check is refused by the unique index.
TEST_P(NameLetterCase, TheUniqueIndexesRefuseATwinTheCheckNeverSaw) {
    created("/sites", {{"name", "Ωmega"}});
    created("/categories", {{"category", "Кат"}, {"subcategory", "Ψ"}});
    // Works on the database directly, past the HTTP handlers and their check, so only the index
    // can object.
    api::db::Session s(app_->engine());
    api::Site site{.name = "ωMEGA"};
    EXPECT_THROW(s.add(site), api::db::IntegrityError);
    // The failed insert leaves the transaction unusable on PostgreSQL until it is rolled back;
    // without this the second add would fail for that reason and not for its own duplicate.
    s.rollback();
    api::CategoryDefinition pair{.category = "КАТ", .subcategory = "ψ"};
    EXPECT_THROW(s.add(pair), api::db::IntegrityError);
}

TESKAR_ON_BOTH_BACKENDS(Backends, NameLetterCase);

}  // namespace
}  // namespace teskar::test
