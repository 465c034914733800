// Texts that a spreadsheet would run as a formula, planted through the routes and rows
// of all three CSV exports, on SQLite and PostgreSQL: such a cell starts with an
// apostrophe, quoted as usual when it needs quotes; every other cell stays as stored.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/models/roster.hpp"
#include "support/backend_fixtures.hpp"
#include "support/dispatch_rows.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace api;

struct Planted {
    std::string stored, written;
};

// The first cell of each case makes it a formula; the last ones are left alone.
const std::vector<Planted> kCells = {
    {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
    {"+1+cmd|' /C calc'!A0", "'+1+cmd|' /C calc'!A0"},
    {"-2+3", "'-2+3"},
    {"@SUM(1;2)", "'@SUM(1;2)"},
    {"\tTAB", "'\tTAB"},
    {"\rCR", "\"'\rCR\""},
    {"=1,2", "\"'=1,2\""},
    {"a=b -c @d", "a=b -c @d"},
    {" =not first", " =not first"},
    {"'quoted already", "'quoted already"},
};

class CsvFormulaCells : public SeededAppTest {
  protected:
    http::Reply get(const std::string& path) const {
        return app_->call("GET", "/api/v1" + path, app_->token_for("manager", "manager"));
    }
    // Every planted cell appears in `csv` in its written form.
    static void expect_written(const std::string& csv) {
        for (const Planted& cell : kCells) {
            SCOPED_TRACE(cell.stored);
            EXPECT_NE(csv.find("," + cell.written + ","), std::string::npos) << csv;
        }
    }
};

TEST_P(CsvFormulaCells, AReportFiledByAClientCannotPlantAFormula) {
    for (const Planted& cell : kCells) {
        const Json body{{"site", "Main Facility"}, {"comments", cell.stored}, {"sop", "S"}};
        const auto created =
            app_->call("POST", "/api/v1/reports", app_->token_for("client", "client"), body.dump());
        ASSERT_EQ(created.status, 201) << created.body;
    }
    const http::Reply csv = get("/reports/export/csv");
    ASSERT_EQ(csv.status, 200) << csv.body;
    EXPECT_TRUE(csv.body.starts_with("\xEF\xBB\xBFreport_id,occurred_at,"));
    expect_written(csv.body);
    // The stored texts are untouched.
    const Json listed = Json::parse(get("/reports").body);
    std::vector<std::string> comments;
    for (const Json& report : listed) comments.push_back(report["comments"]);
    for (const Planted& cell : kCells)
        EXPECT_NE(std::find(comments.begin(), comments.end(), cell.stored), comments.end());
}

TEST_P(CsvFormulaCells, DispatchAndRosterExportsWriteTheSameSafeCells) {
    std::vector<DispatchOrder> orders;
    db::Session session(app_->engine());
    for (std::size_t i = 0; i < kCells.size(); ++i) {
        DispatchOrder order =
            order_row("DSP-F-000" + std::to_string(i), "New", app_->clock().now(), "staff");
        order.title = kCells[i].stored;
        orders.push_back(order);
        Shift shift{.shift_id = "SHF-20260302-0000000" + std::to_string(i),
                    .start_at = *parse_datetime("2026-03-02 08:00:00"),
                    .end_at = *parse_datetime("2026-03-02 16:00:00"),
                    .username = "staff",
                    .site = "Main Facility",
                    .status = "Scheduled",
                    .note = kCells[i].stored,
                    .replacement_for = "x",
                    .created_at = *parse_datetime("2026-03-01 12:00:00"),
                    .created_by = "dispatcher",
                    .last_updated = *parse_datetime("2026-03-01 12:00:00")};
        session.add(shift);
    }
    session.commit();
    store_orders(app_->engine(), orders);

    const http::Reply dispatch = get("/dispatch/export/csv");
    ASSERT_EQ(dispatch.status, 200) << dispatch.body;
    expect_written(dispatch.body);
    const http::Reply roster = get("/roster/export/csv");
    ASSERT_EQ(roster.status, 200) << roster.body;
    EXPECT_TRUE(roster.body.starts_with("shift_id,start_at,"));
    expect_written(roster.body);
}

TESKAR_ON_BOTH_BACKENDS(Backends, CsvFormulaCells);

}  // namespace
}  // namespace teskar::test
