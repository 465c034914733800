// The report list on SQLite and PostgreSQL: exact filters, the search over seven
// columns with the same rows on both databases, scope, order and limit.
#include <gtest/gtest.h>

#include "app/db/session.hpp"
#include "support/backend_fixtures.hpp"
#include "support/report_fixture.hpp"

namespace teskar::test {
namespace {

using namespace api;

// Runs once per database, and SetUp seeds the four reports anew for each test. The seeds differ in
// submitter, assignee, status and letter case, so each query in the test picks out a known subset
// of them.
class ReportList : public SeededAppTest {
  protected:
    void SetUp() override {
        SeededAppTest::SetUp();
        // The base set-up can leave app_ empty. Everything below dereferences it, so seeding stops
        // here in that case.
        if (!app_) return;
        struct Seed {
            const char* id;
            const char* submitted_by;
            const char* assigned_to;
            const char* status;
            const char* site;
            const char* location;
            const char* comments;
            const char* people;
        };
        // Oldest first; each an hour after the one before.
        const std::vector<Seed> seeds = {
            {"RPT-20260301-00000001", "staff", "", "Open", "Harbour", "North Gate", "Fence cut",
             ""},
            {"RPT-20260301-00000002", "dispatcher", "staff", "Resolved", "Depot", "",
             "Load 50% done", ""},
            {"RPT-20260301-00000003", "dispatcher", "", "Open", "Harbour", "", "Saw C:\\temp\\x",
             "Kim_Lee"},
            {"RPT-20260301-00000004", "manager", "supervisor", "Closed", "Depot", "Dock",
             "Quiet night", "Kim Lee"},
        };
        db::Session session(app_->engine());
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            const Seed& s = seeds[i];
            Report report;
            report.report_id = s.id;
            // Report 1 lies ten hours before the clock's now and report 4 seven hours. No two
            // share a moment, so newest first is exactly 4, 3, 2, 1.
            report.submitted_at = app_->clock().now().plus_seconds(-3600.0 * double(10 - i));
            report.last_updated = report.submitted_at;
            report.submitted_by = s.submitted_by;
            report.assigned_to = s.assigned_to;
            report.status = s.status;
            report.site = s.site;
            report.location_area = s.location;
            report.comments = s.comments;
            report.people_involved = s.people;
            session.add(report);
        }
        session.commit();
    }

    // The ids the list answers, in order ("" marks a refusal).
    std::vector<std::string> ids(const std::string& query, const std::string& who = "manager") {
        // The one name serves as both account and role: "staff" signs in as the user staff with
        // the role staff, which is what the seeded submitted_by and assigned_to refer to.
        const http::Reply answer =
            app_->call("GET", "/api/v1/reports" + query, app_->token_for(who, who));
        // A refusal becomes a list of one text, such as "refused 422", which no report id can
        // equal. One comparison thus covers both answers and refusals.
        if (answer.status != 200) return {"refused " + std::to_string(answer.status)};
        std::vector<std::string> found;
        for (const Json& report : Json::parse(answer.body)) found.push_back(report["report_id"]);
        return found;
    }
};

std::vector<std::string> numbered(std::initializer_list<int> numbers) {
    std::vector<std::string> ids;
    // The zeros are fixed, so only numbers of one digit give an id of the seeded width: 4 becomes
    // RPT-20260301-00000004.
    for (int n : numbers) ids.push_back("RPT-20260301-0000000" + std::to_string(n));
    return ids;
}

TEST_P(ReportList, FiltersSearchScopeAndLimit) {
    struct Case {
        std::string query;
        std::vector<std::string> expected;
        std::string who = "manager";
    };
    // Searches are written URL-encoded: "%25" arrives as "%" and "%5C" as a backslash. Staff filed
    // report 1 and are assigned report 2, hence {2, 1}; "saw" occurs only in report 3, outside
    // that scope, hence nothing.
    const std::vector<Case> cases = {
        {"", numbered({4, 3, 2, 1})},
        {"?status=Open", numbered({3, 1})},
        {"?status=open", {}},
        {"?site=Depot&status=Closed", numbered({4})},
        {"?assigned_to=staff", numbered({2})},
        {"?status=", numbered({4, 3, 2, 1})},
        {"?limit=2", numbered({4, 3})},
        {"?limit=0", {"refused 422"}},
        {"?limit=1001", {"refused 422"}},
        // Without regard to case, trimmed, in any of the searched columns.
        {"?search=north%20gate", numbered({1})},
        {"?search=%20%20FENCE%20", numbered({1})},
        {"?search=%20%20%20", numbered({4, 3, 2, 1})},
        {"?search=rpt-20260301-00000002", numbered({2})},
        {"?search=kim%20lee", numbered({4})},
        // "%" and "_" are wildcards; a backslash is an ordinary character.
        {"?search=%25", numbered({4, 3, 2, 1})},
        {"?search=50%25%20done", numbered({2})},
        {"?search=kim_lee", numbered({4, 3})},
        {"?search=%5C", numbered({3})},
        {"?search=c:%5Ctemp%5C", numbered({3})},
        {"?search=harbour&status=Open", numbered({3, 1})},
        // Staff see what they filed or were assigned.
        {"", numbered({2, 1}), "staff"},
        {"?search=fence", numbered({1}), "staff"},
        {"?search=saw", {}, "staff"},
        {"", numbered({4, 3, 2, 1}), "client"},
    };
    for (const Case& c : cases) {
        // All cases share one test body, so the trace names the query and account that failed.
        SCOPED_TRACE(c.query + " as " + c.who);
        EXPECT_EQ(ids(c.query, c.who), c.expected);
    }
}

TESKAR_ON_BOTH_BACKENDS(Backends, ReportList);

}  // namespace
}  // namespace teskar::test
