// The two report downloads in process, on SQLite and PostgreSQL: who may fetch which
// report, the format names, and the CSV filters and scope.
#include <gtest/gtest.h>

#include "app/db/session.hpp"
#include "app/models/report.hpp"
#include "support/backend_fixtures.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace api;

class ReportExportRoutes : public SeededAppTest {
  protected:
    void SetUp() override {
        SeededAppTest::SetUp();
        // The base SetUp may have ended without an application, and nothing below can work without
        // one.
        if (!app_) return;
        db::Session session(app_->engine());
        // Lowered before each use, so the three reports are 3, 2 and 1 hours old in the order
        // listed. They are inserted oldest first, so a CSV with the newest first cannot simply be
        // following the order of insertion.
        int hours_ago = 4;
        for (const auto& [id, submitter, assignee, status, site] : std::vector<
                 std::tuple<const char*, const char*, const char*, const char*, const char*>>{
                 {"RPT-20260301-00000001", "staff", "", "Open", "North Gate"},
                 {"RPT-20260301-00000002", "dispatcher", "staff", "Resolved", "North Gate"},
                 {"RPT-20260301-00000003", "dispatcher", "", "Open", "Harbour"}}) {
            Report report{.report_id = id,
                          .submitted_at = app_->clock().now().plus_seconds(-3600.0 * --hours_ago),
                          .site = site,
                          .comments = "Fence damaged"};
            report.submitted_by = submitter;
            report.assigned_to = assignee;
            report.status = status;
            session.add(report);
        }
        session.commit();
    }

    http::Reply get(const std::string& path, const std::string& who) {
        return app_->call("GET", "/api/v1/reports" + path, app_->token_for(who, who));
    }
};

TEST_P(ReportExportRoutes, DocumentsFollowScopeAndFormatNames) {
    struct Case {
        std::string path, who;
        long status;
        // Holds the expected content type when the status is 200, and the expected error detail
        // for the other statuses.
        std::string content_type_or_detail;
    };
    const std::string pdf = "application/pdf";
    const std::string word =
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    // Format names ignore case, and "Word" is a second name for docx. Staff are refused the third
    // report, which they neither filed nor were assigned, while client may fetch that same report.
    // An unknown format and an unknown report both answer 404, told apart only by their detail.
    const std::vector<Case> cases = {
        {"/RPT-20260301-00000001/export/pdf", "staff", 200, pdf},  // own submission
        {"/RPT-20260301-00000002/export/PDF", "staff", 200, pdf},  // assigned to staff
        {"/RPT-20260301-00000003/export/pdf", "staff", 403, "Report outside officer scope"},
        {"/RPT-20260301-00000003/export/pdf", "client", 200, pdf},
        {"/RPT-20260301-00000003/export/Word", "client", 200, word},
        {"/RPT-20260301-00000003/export/docx", "manager", 200, word},
        {"/RPT-20260301-00000003/export/xlsx", "manager", 404, "Export format must be pdf or docx"},
        {"/RPT-20990101-FFFFFFFF/export/pdf", "manager", 404, "Report not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " as " + c.who);
        const http::Reply answer = get(c.path, c.who);
        ASSERT_EQ(answer.status, c.status) << answer.body;
        if (c.status != 200) {
            EXPECT_EQ(Json::parse(answer.body)["detail"], c.content_type_or_detail);
            continue;
        }
        EXPECT_EQ(answer.content_type, c.content_type_or_detail);
        // Skips the leading slash and takes the id: 4 characters of "RPT-", 8 of the date, a dash
        // and 8 more make 21.
        const std::string id = c.path.substr(1, 21);
        // The extension follows the document type and not the word in the path, so a request for
        // "Word" is saved as .docx.
        const std::string extension = c.content_type_or_detail == pdf ? ".pdf" : ".docx";
        EXPECT_EQ(
            answer.headers,
            (http::HeaderList{{"Content-Disposition", "attachment; filename=" + id + extension}}));
        // The first four bytes show that a real document came back: a PDF starts with "%PDF", and
        // a docx file is a ZIP archive, which starts with "PK" and the bytes 3 and 4.
        EXPECT_EQ(answer.body.substr(0, 4),
                  c.content_type_or_detail == pdf ? "%PDF" : "PK\x03\x04");
    }
}

TEST_P(ReportExportRoutes, TheCsvKeepsScopeAndExactFilters) {
    // Collects the ids in the order they occur, taking 21 characters from each "RPT-". An id that
    // appeared twice in a row would be collected twice, so the counts below also rely on one
    // mention per report.
    const auto ids_of = [](const std::string& csv) {
        std::vector<std::string> ids;
        for (std::size_t at = csv.find("RPT-"); at != std::string::npos;
             at = csv.find("RPT-", at + 1))
            ids.push_back(csv.substr(at, 21));
        return ids;
    };
    const http::Reply all = get("/export/csv", "client");
    ASSERT_EQ(all.status, 200);
    EXPECT_EQ(all.content_type, "text/csv; charset=utf-8");
    EXPECT_EQ(
        all.headers,
        (http::HeaderList{{"Content-Disposition", "attachment; filename=TESKAR_reports.csv"}}));
    // A client is not limited to its own submissions: none of the three reports was filed by or
    // assigned to it.
    EXPECT_EQ(ids_of(all.body).size(), 3u);
    // Newest submission first; staff see what they filed or were assigned.
    EXPECT_EQ(ids_of(get("/export/csv", "staff").body),
              (std::vector<std::string>{"RPT-20260301-00000002", "RPT-20260301-00000001"}));
    // Both filters have to hold at once: North Gate alone would match the first two reports, and
    // only the second of them is resolved.
    EXPECT_EQ(ids_of(get("/export/csv?site=North%20Gate&status=Resolved", "manager").body),
              (std::vector<std::string>{"RPT-20260301-00000002"}));
    // The site is compared with its case, so "north gate" does not match "North Gate" and the CSV
    // has no report rows.
    EXPECT_TRUE(ids_of(get("/export/csv?site=north%20gate", "manager").body).empty());
}

// The TEST_P bodies above run only through this instantiation, once for each backend.
TESKAR_ON_BOTH_BACKENDS(Backends, ReportExportRoutes);

}  // namespace
}  // namespace teskar::test
