// Answers a route writes straight from table rows through the plan of its declaration:
// extras by name and in the record's order, over or beside the columns, on SQLite and
// PostgreSQL rows; a declaration the record cannot be planned from refused when the route
// is added, and rows the declaration does not plan answered 500.
#include "app/schemas/answer_rows.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>
#include <tuple>

#include "app/db/session.hpp"
#include "app/http/route.hpp"
#include "app/http/route_context.hpp"
#include "app/http/route_frame.hpp"
#include "app/models/site.hpp"
#include "app/models/user.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace api;
using http::RouteContext;

// What the test's record lays over a site's columns, computed beside each row.
struct SiteMark {
    std::string label;
    std::string shown_name;
    long long rank = 0;
};

// Its fields in another order than the extras below, one of them over a column ("name")
// and one only defaulted ("note").
const schemas::RecordSpec kSiteLine{
    "SiteLine",
    {schemas::text("label"), schemas::text("name"), schemas::integer("rank"),
     schemas::integer("geofence_radius_m"), schemas::boolean("active"),
     schemas::text("note").defaults_to("none")}};

const schemas::Extras<SiteMark> kMarks{
    {"rank", [](const SiteMark& mark, JsonWriter& value) { value.integer(mark.rank); }},
    {"name", [](const SiteMark& mark, JsonWriter& value) { value.string(mark.shown_name); }},
    {"label", [](const SiteMark& mark, JsonWriter& value) { value.string(mark.label); }},
};

db::TableRows<Site> sites_by_name(db::Session& session) {
    return session.query<Site>().order_by(&Site::name).rows();
}

// The rows with their marks: ranked from 1 in order, the name in capitals.
http::Answer marked_sites(RouteContext& ctx) {
    db::TableRows<Site> rows = sites_by_name(ctx.session);
    std::vector<SiteMark> marks;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Site site = rows.row(i);
        std::string shown = site.name;
        for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        marks.push_back({"L-" + site.name, shown, static_cast<long long>(i) + 1});
    }
    return schemas::answer_rows(std::move(rows), std::move(marks), kMarks);
}

http::Route route(std::string path, http::Handler handler, schemas::RowSource rows,
                  bool is_list = true) {
    return {{.method = http::Method::Get,
             .path = std::move(path),
             .summary = "Rows",
             .access = http::Access::public_route(),
             .transaction = http::Transaction::Read,
             .handler = std::move(handler),
             .answer = &kSiteLine,
             .answer_is_list = is_list,
             .answer_rows = std::move(rows)},
            "test"};
}

class AnswerRows : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        TESKAR_REQUIRE_BACKEND(GetParam());
        app_.emplace(GetParam());
        db::Session session(app_->engine());
        for (const auto& [name, radius, active] :
             {std::tuple{"north", 120, true}, {"dock \"7\"", 500, false}, {"yard", 80, true}}) {
            Site site;
            site.name = name;
            site.geofence_radius_m = radius;
            site.active = active;
            session.add(site);
        }
        session.commit();
        add(route("/lines", marked_sites, schemas::rows_of<Site>(kMarks)));
    }

    void add(http::Route route) { table_.add(std::move(route)); }

    http::Reply get(const std::string& path) {
        for (const http::Route& route : table_.routes())
            if (route.path == path) {
                http::Request request;
                request.method = "GET";
                request.path = path;
                return http::run_route(route, app_->context(), request);
            }
        ADD_FAILURE() << "no route " << path;
        return {};
    }

    std::optional<TestApp> app_;
    http::RouteTable table_;
};

TEST_P(AnswerRows, ListWritesExtrasByNameInTheRecordsOrder) {
    const http::Reply reply = get("/lines");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.content_type, "application/json");
    EXPECT_EQ(reply.body,
              R"([{"label":"L-dock \"7\"","name":"DOCK \"7\"","rank":1,"geofence_radius_m":500,)"
              R"("active":false,"note":"none"},)"
              R"({"label":"L-north","name":"NORTH","rank":2,"geofence_radius_m":120,)"
              R"("active":true,"note":"none"},)"
              R"({"label":"L-yard","name":"YARD","rank":3,"geofence_radius_m":80,)"
              R"("active":true,"note":"none"}])");
}

TEST_P(AnswerRows, AnEmptyListIsAnEmptyArray) {
    db::Session session(app_->engine(), db::TransactionMode::Write);
    session.execute("DELETE FROM sites");
    session.commit();
    EXPECT_EQ(get("/lines").body, "[]");
}

TEST_P(AnswerRows, ASingleAnswerIsItsOneRowsObject) {
    add(route(
        "/first",
        [](RouteContext& ctx) -> http::Answer {
            db::TableRows<Site> rows = sites_by_name(ctx.session);
            rows.cells.resize(1);
            return schemas::answer_rows(std::move(rows), std::vector<SiteMark>{{"only", "ONE", 7}},
                                        kMarks);
        },
        schemas::rows_of<Site>(kMarks), false));
    EXPECT_EQ(get("/first").body,
              R"({"label":"only","name":"ONE","rank":7,"geofence_radius_m":500,)"
              R"("active":false,"note":"none"})");
}

// A handler that hands other rows than its route declares is a programming error: 500,
// never a half-written or misplaced answer.
TEST_P(AnswerRows, RowsTheDeclarationDoesNotPlanAreAnswered500) {
    const struct {
        const char* path;
        http::Handler handler;
        bool is_list;
    } cases[] = {
        {"/other-table",
         [](RouteContext& ctx) -> http::Answer {
             return schemas::answer_rows(ctx.session.query<User>().rows());
         },
         true},
        {"/without-extras",
         [](RouteContext& ctx) -> http::Answer {
             return schemas::answer_rows(sites_by_name(ctx.session));
         },
         true},
        {"/three-for-one", marked_sites, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        add(route(c.path, c.handler, schemas::rows_of<Site>(kMarks), c.is_list));
        const http::Reply reply = get(c.path);
        EXPECT_EQ(reply.status, 500);
        EXPECT_EQ(reply.body, R"({"detail":"Internal Server Error"})");
    }
}

TESKAR_ON_BOTH_BACKENDS(Backends, AnswerRows);

// A declaration the record cannot be planned from is refused when the route is added,
// not at its first request.
TEST(AnswerRowsDeclaration, WhatCannotBePlannedIsRefused) {
    static const schemas::RecordSpec unfilled{
        "Unfilled", {schemas::text("name"), schemas::text("no_such_column")}};
    const auto nothing = [](RouteContext&) -> http::Answer { return Json::array(); };
    http::Route without_record = route("/none", nothing, schemas::rows_of<Site>());
    without_record.answer = nullptr;
    http::Route unfilled_record = route("/unfilled", nothing, schemas::rows_of<Site>());
    unfilled_record.answer = &unfilled;
    // Beside the extras that fill the record: one the record has no field for
    // (misspelt), or one named twice, would leave a field to its column.
    static const schemas::Extras<SiteMark> misspelt = [] {
        schemas::Extras<SiteMark> extras = kMarks;
        extras.push_back({"lable", kMarks.back().write});
        return extras;
    }();
    static const schemas::Extras<SiteMark> twice = [] {
        schemas::Extras<SiteMark> extras = kMarks;
        extras.push_back(kMarks.front());
        return extras;
    }();
    http::Route misspelt_extra = route("/misspelt", nothing, schemas::rows_of<Site>(misspelt));
    http::Route twice_named = route("/twice", nothing, schemas::rows_of<Site>(twice));
    for (const http::Route& declared :
         {without_record, unfilled_record, misspelt_extra, twice_named}) {
        SCOPED_TRACE(declared.path);
        http::RouteTable table;
        EXPECT_THROW(table.add(declared), std::logic_error);
        EXPECT_TRUE(table.routes().empty());
    }
    // The same record filled by an extra is planned.
    static const schemas::Extras<SiteMark> filling{
        {"no_such_column",
         [](const SiteMark& mark, JsonWriter& value) { value.string(mark.label); }}};
    unfilled_record.answer_rows = schemas::rows_of<Site>(filling);
    http::RouteTable table;
    table.add(unfilled_record);
    ASSERT_EQ(table.routes().size(), 1u);
    EXPECT_NE(table.routes().front().answer_plan, nullptr);
}

}  // namespace
}  // namespace teskar::test
