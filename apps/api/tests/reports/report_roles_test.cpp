// Who may do what in the report family: the ten routes against the seven sample
// accounts, on a report the staff member filed and on one filed by someone else. A
// refusal changes no record and sends no event; every accepted change sends one. The
// roles each route declares are those its rules admit.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <regex>
#include <stdexcept>

#include "support/api_client.hpp"
#include "support/event_recorder.hpp"
#include "support/placeholders.hpp"
#include "support/report_fixture.hpp"
#include "support/sample_accounts.hpp"
#include "support/test_pictures.hpp"

namespace teskar::test {
namespace {

using namespace api;

// What one account gets from one route. A null detail means the call is accepted; otherwise the
// refusal must carry exactly this text.
struct Expect {
    long status;
    const char* detail = nullptr;
    bool by_role = false;  // refused for the role alone, whatever the report
};

constexpr Expect OK{200}, NEW{201}, GONE{204};
// by_role is set where the role alone decides, so the route's declared access must exclude that
// role too. The other refusals depend on the report or on the fields sent, and the route itself
// may still admit the role.
constexpr Expect RO{403, "This account has read-only report access", true};
constexpr Expect SCOPE{403, "Report outside officer scope"};
constexpr Expect NO_CLOSE{403, "Your role cannot close reports"};
constexpr Expect NO_ASSIGN{403, "Your role cannot change report assignments"};
constexpr Expect NO_SUBMIT_ASSIGN{403, "Your role cannot assign a report during submission"};
constexpr Expect NO_REMOVE{403, "Only supervisors and administrators can remove evidence", true};

// In the order of kSampleAccounts: admin (super-admin), user1 (admin), manager,
// supervisor, dispatcher, client, staff.
using Expected = std::array<Expect, kSampleAccounts.size()>;

// One request pattern with its outcome for every sample account. The placeholders are filled in
// for each call, so a row expands to seven requests.
struct RouteCase {
    const char* method;
    // "{own}": the staff member's report; "{other}": the dispatcher's; "{evidence}": a
    // new evidence row of that report for each call.
    const char* path;
    // "{who}" stands for the calling account; "upload" sends one photo as a form.
    const char* body;
    // Indexed by position in kSampleAccounts. Reordering the accounts without reordering these
    // columns would check each account against another one's outcome.
    Expected expected;
};

// Staff filed the first report and the dispatcher the second. Both are seeded without an assignee,
// so only the first is within the staff member's scope.
constexpr const char* kOwn = "RPT-20260301-0000A001";
constexpr const char* kOther = "RPT-20260301-0000B002";

// The rows run top to bottom against one app, so changes accepted in one row are still there in
// the next. No row assigns {other} to staff, which keeps that report outside their scope to the
// end. On the DELETE of {other}, staff get the scope refusal, not the role refusal they get on
// {own}.
const std::vector<RouteCase>& route_cases() {
    // clang-format off
    static const std::vector<RouteCase> cases = {
    //   method    path                             body                                        admin user1 manager supervisor dispatcher client staff
        {"GET",    "",                              "",                                         {OK,  OK,  OK,  OK,  OK,       OK,  OK}},
        {"GET",    "/export/csv",                   "",                                         {OK,  OK,  OK,  OK,  OK,       OK,  OK}},
        {"POST",   "",                              R"({"site":"Harbour","comments":"{who}"})", {NEW, NEW, NEW, NEW, NEW,      NEW, NEW}},
        {"POST",   "",                              R"({"site":"Harbour","comments":"x","assigned_to":"staff"})",
                                                                                                {NEW, NEW, NEW, NEW, NEW,      NO_SUBMIT_ASSIGN, NO_SUBMIT_ASSIGN}},
        {"GET",    "/{own}",                        "",                                         {OK,  OK,  OK,  OK,  OK,       OK,  OK}},
        {"GET",    "/{other}",                      "",                                         {OK,  OK,  OK,  OK,  OK,       OK,  SCOPE}},
        {"PATCH",  "/{own}",                        R"({"review_note":"Seen by {who}"})",       {OK,  OK,  OK,  OK,  OK,       RO,  OK}},
        {"PATCH",  "/{other}",                      R"({"review_note":"Seen by {who}"})",       {OK,  OK,  OK,  OK,  OK,       RO,  SCOPE}},
        {"PATCH",  "/{own}",                        R"({"assigned_to":"{who}"})",               {OK,  OK,  OK,  OK,  OK,       RO,  NO_ASSIGN}},
        // Both reports are Resolved: a dispatcher still may not close them.
        {"PATCH",  "/{own}",                        R"({"status":"Closed"})",                   {OK,  OK,  OK,  OK,  NO_CLOSE, RO,  OK}},
        {"PATCH",  "/{other}",                      R"({"status":"Closed"})",                   {OK,  OK,  OK,  OK,  NO_CLOSE, RO,  SCOPE}},
        {"POST",   "/{own}/follow-ups",             R"({"note":"Checked by {who}"})",           {NEW, NEW, NEW, NEW, NEW,      RO,  NEW}},
        {"POST",   "/{other}/follow-ups",           R"({"note":"Checked by {who}"})",           {NEW, NEW, NEW, NEW, NEW,      RO,  SCOPE}},
        {"POST",   "/{own}/evidence",               "upload",                                   {NEW, NEW, NEW, NEW, NEW,      RO,  NEW}},
        {"POST",   "/{other}/evidence",             "upload",                                   {NEW, NEW, NEW, NEW, NEW,      RO,  SCOPE}},
        {"GET",    "/{own}/evidence/{evidence}",    "",                                         {OK,  OK,  OK,  OK,  OK,       OK,  OK}},
        {"GET",    "/{other}/evidence/{evidence}",  "",                                         {OK,  OK,  OK,  OK,  OK,       OK,  SCOPE}},
        {"DELETE", "/{own}/evidence/{evidence}",    "",                                         {GONE, GONE, GONE, GONE, NO_REMOVE, NO_REMOVE, NO_REMOVE}},
        {"DELETE", "/{other}/evidence/{evidence}",  "",                                         {GONE, GONE, GONE, GONE, NO_REMOVE, NO_REMOVE, SCOPE}},
        {"GET",    "/{own}/export/pdf",             "",                                         {OK,  OK,  OK,  OK,  OK,       OK,  OK}},
        {"GET",    "/{other}/export/docx",          "",                                         {OK,  OK,  OK,  OK,  OK,       OK,  SCOPE}},
    };
    // clang-format on
    return cases;
}

// The declared route that answers `method` on `path` (under /api/v1/reports): the first
// whose path, with each "{name}" standing for one segment, matches.
const http::Route& route_of(const TestApp& app, const std::string& method,
                            const std::string& path) {
    for (const http::Route& route : app.application().routes().routes()) {
        // Turns a declared path into a pattern: "/api/v1/reports/{report_id}/export/{format_name}"
        // becomes "/api/v1/reports/[^/]+/export/[^/]+". A placeholder cannot span a slash, so
        // "/export/csv" is not taken for a report id.
        const std::regex pattern(
            std::regex_replace(route.path, std::regex(R"(\{[A-Za-z_]+\})"), "[^/]+"));
        // regex_match needs the whole path to fit, so the route for a single report does not also
        // answer for its evidence. The method has to agree as well, since several routes share a
        // path.
        if (http::method_name(route.method) == method && std::regex_match(path, pattern))
            return route;
    }
    // The exception fails the test, so a mistyped path in the table cannot pass unnoticed.
    throw std::logic_error("no route answers " + method + " " + path);
}

// Sends every row as every account, 21 times 7 calls, and checks the status, the refusal text, the
// declared access and the events of each.
TEST(ReportRoles, EachRouteAdmitsAndRefusesByTheReportRules) {
    TestApp app;
    app.seed();
    add_report(app, kOwn, "staff", "Resolved");
    add_report(app, kOther, "dispatcher", "Resolved");
    add_evidence(app, kOwn, "gate.png", png_picture(8, 8));
    add_evidence(app, kOther, "gate.png", png_picture(8, 8));
    // Listens on the app's own realtime hub, so it must exist before the first request and stay
    // alive through the loop.
    EventRecorder events(app.context().realtime);

    // Keeps the order in which the application declares its routes, as the comparison below
    // depends on order as well as content.
    const std::vector<std::string> family_routes = [&] {
        std::vector<std::string> names;
        for (const auto& route : app.application().routes().routes())
            if (route.path.starts_with("/api/v1/reports"))
                names.push_back(std::string(http::method_name(route.method)) + " " + route.path);
        return names;
    }();
    // Adding, removing or moving a route of the family fails here. The table of cases is not
    // derived from this list, so a new route needs its own rows there.
    EXPECT_EQ(family_routes, (std::vector<std::string>{
                                 "GET /api/v1/reports",
                                 "GET /api/v1/reports/export/csv",
                                 "POST /api/v1/reports",
                                 "GET /api/v1/reports/{report_id}",
                                 "PATCH /api/v1/reports/{report_id}",
                                 "POST /api/v1/reports/{report_id}/follow-ups",
                                 "POST /api/v1/reports/{report_id}/evidence",
                                 "GET /api/v1/reports/{report_id}/evidence/{evidence_id}",
                                 "DELETE /api/v1/reports/{report_id}/evidence/{evidence_id}",
                                 "GET /api/v1/reports/{report_id}/export/{format_name}",
                             }));

    for (const RouteCase& c : route_cases()) {
        for (std::size_t i = 0; i < kSampleAccounts.size(); ++i) {
            const std::string who = kSampleAccounts[i];
            std::string path = replaced(c.path, {{"{own}", kOwn}, {"{other}", kOther}});
            if (path.find("{evidence}") != std::string::npos) {
                // Cuts the report id from between the leading slash and "/evidence". The id
                // placeholders have to be replaced before this, or the cut would yield "{own}"
                // instead of an id.
                const std::string report = path.substr(1, path.find("/evidence") - 1);
                // An accepted DELETE removes the row, so a shared one would be gone when the next
                // account asks for it. Each call therefore gets its own.
                const ReportPhoto row = add_evidence(app, report, "photo.jpg", "jpeg bytes");
                path = replaced(path, {{"{evidence}", std::to_string(row.id)}});
            }
            SCOPED_TRACE(std::string(c.method) + " " + path + " as " + who);
            std::string body = replaced(c.body, {{"{who}", who}});
            http::HeaderList headers;
            // "upload" is a marker, not a body that is sent. The form's body and headers are taken
            // together, because the headers describe how that body is encoded.
            if (body == "upload") {
                FormBody form = form_body({{"photo.jpg", "image/jpeg", "jpeg bytes"}});
                body = std::move(form.body);
                headers = std::move(form.headers);
            }
            // Taken after the evidence row is added, so the fixture's own insert does not count as
            // a change made by the request.
            const ReportState before = report_state(app, kOwn);
            // Drops whatever earlier calls recorded, so the count further down belongs to this
            // request alone.
            events.clear();
            const http::Reply answer =
                app.call(c.method, "/api/v1/reports" + path, app.token_for(who, sample_role(who)),
                         body, headers);
            const Expect& expected = c.expected[i];
            // Stops the whole test at the first wrong status, since the later checks assume the
            // call went as expected. The printed body shows the reason given.
            ASSERT_EQ(answer.status, expected.status) << answer.body;
            // What the API description declares of the route agrees with its rules.
            const http::Access& access = route_of(app, c.method, "/api/v1/reports" + path).access;
            // An accepted call proves the role must be admitted, and a refusal by role proves it
            // must not be. Any other refusal proves neither: a dispatcher who may not close a
            // report can still use PATCH, so nothing is checked there.
            if (expected.by_role || !expected.detail) {
                EXPECT_EQ(access.admits(sample_role(who)), !expected.by_role);
            }
            const bool changing = std::string(c.method) != "GET";
            if (expected.detail) {
                // The text tells apart refusals that share status 403, such as a missing
                // assignment right and a report outside the scope.
                EXPECT_EQ(detail_of(answer.body), expected.detail);
                EXPECT_EQ(report_state(app, kOwn), before);
                EXPECT_TRUE(events.events().empty());
            } else {
                // Exactly one event for an accepted change: none would leave listeners unaware and
                // two would announce it twice. Reads must stay silent.
                EXPECT_EQ(events.events().size(), changing ? 1u : 0u);
            }
        }
    }
}

}  // namespace
}  // namespace teskar::test
