// The dispatch routes that read orders, export them, count escalations and check an
// assignment: through the real teskar-api program with the sample accounts, and the list
// filters once more in process on PostgreSQL.
#include <gtest/gtest.h>

#include <functional>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/officer_status.hpp"
#include "support/api_client.hpp"
#include "support/dispatch_rows.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using api::DateTime;
using api::DispatchOrder;
using api::Json;
using Strings = std::vector<std::string>;

// Negative seconds move the time back, so minutes_ago(25) is 1500 seconds before now. Escalation
// levels depend on such ages, so a changed number can change the level a test expects.
DateTime minutes_ago(double minutes) { return api::utc_now().plus_seconds(-minutes * 60); }

// A GET of a path under /api/v1: status and body.
struct Answer {
    long status;
    std::string body;
    // Parsing happens on demand, since the export route answers with CSV and some tests compare
    // the raw body text.
    Json json() const { return Json::parse(body); }
};
using Get = std::function<Answer(const std::string& path, const std::string& token)>;

// Four orders covering every searched column, their letter case, "%" and "_", a
// non-ASCII name and a finished order that kept its escalated level.
void store_filter_orders(api::db::Engine& engine, DateTime now) {
    // Creation times run from 120 minutes ago for the first order to 90 for the fourth, ten
    // minutes apart. The newest-first lists in check_filters rely on this spacing.
    const DateTime base = now.plus_seconds(-2 * 3600);
    DispatchOrder first = order_row("DSP-T-0001", "New", base, "staff");
    // This is the row that a search for "5%" must find. "Pier 50%" on the fourth order would match
    // too if "%" acted as a wildcard, because "5", anything, "%" fits "50%".
    first.location_area = "Gate 5% east";
    first.title = "Fence breach";
    first.instructions = "Check the fence";
    DispatchOrder second =
        order_row("DSP-T-0002", "Acknowledged", base.plus_seconds(600), "supervisor");
    second.site = "South Yard";
    second.location_area = "Dock";
    // The search "r_a" must find this title by its literal underscore.
    second.title = "Door_alarm";
    second.instructions = "Reset the PANEL";
    second.linked_report_id = "RPT-20260301-00000001";
    DispatchOrder third = order_row("DSP-T-0003", "Completed", base.plus_seconds(1200), "staff");
    third.title = "Lost key";
    // The capital accented letter is searched for in lower case (%C3%A9), so the match needs case
    // folding beyond ASCII, which the built-in SQLite lower() and LIKE do not do.
    third.response_note = "Returned the key to \u00C9mile at reception";
    third.escalation_level = "Overdue";
    DispatchOrder fourth = order_row("DSP-T-0004", "Cancelled", base.plus_seconds(1800), "manager");
    fourth.site = "Harbour";
    fourth.location_area = "Pier 50%";
    fourth.title = "Noise";
    // A decoy for the "r_a" search: "door ajar" contains "r a", which would match if "_" stood for
    // any one character.
    fourth.instructions = "Keep the door ajar";
    store_orders(engine, {first, second, third, fourth});
}

// The list's filters and search as one table, for any service and database.
void check_filters(const Get& get, const std::string& token) {
    struct Case {
        std::string query;
        Strings expected;
    };
    const Strings all = {"DSP-T-0004", "DSP-T-0003", "DSP-T-0002", "DSP-T-0001"};
    // The ids are expected newest first. Blank filter values count as absent, and filters combine
    // with "and". The last row shows that the limit applies after the search: "gate" matches
    // orders 1 and 3 through their site, so a limit of 1 gives order 3, while limiting first would
    // leave order 4, which does not match.
    const std::vector<Case> cases = {
        {"", all},
        {"?status=&site=&assigned_to=&search=%20%20", all},
        {"?limit=2", {"DSP-T-0004", "DSP-T-0003"}},
        {"?active_only=true", {"DSP-T-0002", "DSP-T-0001"}},
        {"?status=Completed", {"DSP-T-0003"}},
        {"?status=completed", {}},
        {"?site=North%20Gate", {"DSP-T-0003", "DSP-T-0001"}},
        {"?assigned_to=staff", {"DSP-T-0003", "DSP-T-0001"}},
        {"?escalated_only=true", {"DSP-T-0003", "DSP-T-0002", "DSP-T-0001"}},
        {"?escalated_only=true&active_only=true&assigned_to=staff", {"DSP-T-0001"}},
        // Search: each of the eight columns, letter case, trimming, "%" and "_" as
        // themselves.
        {"?search=dsp-t-0002", {"DSP-T-0002"}},
        {"?search=%20%20south%20yard%20", {"DSP-T-0002"}},
        {"?search=GATE%205%25", {"DSP-T-0001"}},
        {"?search=5%25", {"DSP-T-0001"}},
        {"?search=fence%20BREACH", {"DSP-T-0001"}},
        {"?search=r_a", {"DSP-T-0002"}},
        {"?search=panel", {"DSP-T-0002"}},
        {"?search=MANAGER", {"DSP-T-0004"}},
        {"?search=rpt-20260301", {"DSP-T-0002"}},
        {"?search=%C3%A9MILE", {"DSP-T-0003"}},
        {"?search=%25", {"DSP-T-0004", "DSP-T-0001"}},
        {"?search=_", {"DSP-T-0002"}},
        {"?search=key&site=North%20Gate", {"DSP-T-0003"}},
        {"?search=gate&limit=1", {"DSP-T-0003"}},
    };
    for (const Case& c : cases) {
        // Adds the query string to a failure message, since the rows share the same assertions.
        SCOPED_TRACE(c.query);
        const Answer answer = get("/dispatch" + c.query, token);
        // A fatal assertion ends this helper here, so an error body is not read as a list of
        // orders.
        ASSERT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(ids_of(answer.json()), c.expected);
    }

    // A finished order keeps its stored level for the filter; its answer shows the live
    // state. An active one shows its live state over the stored one.
    const Json escalated = get("/dispatch?escalated_only=true", token).json();
    // Index 0 is DSP-T-0003: its stored level "Overdue" put it in the filtered list, yet the
    // answer says "None" because the order is Completed.
    EXPECT_EQ(escalated[0]["escalation_level"], "None");
    EXPECT_EQ(escalated[0]["escalation_timer"], "Not active");
    EXPECT_EQ(escalated[0]["allowed_next_statuses"], Json::array());
    // Index 2 is DSP-T-0001, still New after about 120 minutes, far past the 20 at which a Routine
    // order becomes Critical.
    EXPECT_EQ(escalated[2]["escalation_level"], "Critical");
    EXPECT_EQ(escalated[2]["escalation_reason"], "Acknowledgement overdue");
    EXPECT_EQ(escalated[2]["escalation_stage"], "acknowledge");
    // The threshold reported is the 10 minutes at which the order became overdue, even though its
    // level is already Critical.
    EXPECT_EQ(escalated[2]["threshold_minutes"], 10);
    EXPECT_EQ(escalated[2]["allowed_next_statuses"], Json::array({"Acknowledged", "Cancelled"}));
}

// One seeded service and one real sign-in per sample account for the whole suite; each
// test starts without orders, audit rows or deliveries.
class DispatchReadRoutes : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The order matters: sign-ins need the running service, and the engine needs the path of
        // its database. The tests then write rows straight into the SQLite file that the program
        // reads.
        service_ = new SeededService();
        for (const char* account : kSampleAccounts) tokens_[account] = service_->sign_in(account);
        engine_ = new api::db::Engine("sqlite:///" + service_->database().string());
    }
    static void TearDownTestSuite() {
        // The engine is released before the service whose database file it uses, the reverse of
        // the order in which they were made.
        delete engine_;
        delete service_;
    }
    // Officer status rows are not cleared here, so a test that changes or removes one leaves that
    // change for the tests after it in the suite.
    void SetUp() override {
        api::db::Session session(*engine_);
        // Deliveries refer to an order through dispatch_id, so they are removed before the orders.
        // The commit makes the empty tables visible to the running program.
        session.query<api::DispatchEmailDelivery>().remove_all();
        session.query<DispatchOrder>().remove_all();
        session.query<api::AuditEvent>().remove_all();
        session.commit();
    }

    // The second argument is an account name, not a token, although the function is also passed as
    // a Get. An account without a token makes at() throw instead of sending a request with an
    // empty one.
    static Answer get(const std::string& path, const std::string& account) {
        const HttpResponse response = service_->call("GET", path, tokens_.at(account));
        return {response.status, response.body};
    }
    static std::int64_t audit_rows() {
        // Opens a new session on each call, so the count includes what the program has committed
        // by then.
        api::db::Session session(*engine_, api::db::TransactionMode::Read);
        return session.query<api::AuditEvent>().count();
    }
    // Lets a test cover an officer who has an account but no status row.
    static void remove_officer_row(const std::string& username) {
        api::db::Session session(*engine_);
        session.query<api::OfficerStatus>()
            .where(api::db::eq(&api::OfficerStatus::username, username))
            .remove_all();
        session.commit();
    }

    static SeededService* service_;
    static std::map<std::string, std::string> tokens_;
    static api::db::Engine* engine_;
};
SeededService* DispatchReadRoutes::service_ = nullptr;
std::map<std::string, std::string> DispatchReadRoutes::tokens_;
api::db::Engine* DispatchReadRoutes::engine_ = nullptr;

TEST_F(DispatchReadRoutes, EachRoleGetsItsStatusOnEveryReadRoute) {
    // The order belongs to staff, so the staff account passes the ownership check on the three
    // order routes and the table tests roles alone.
    store_orders(*engine_, {order_row("DSP-M-0001", "Completed", minutes_ago(60), "staff")});
    constexpr long OK = 200, NO = 403;
    // Statuses in kSampleAccounts order: admin, user1, manager, supervisor, dispatcher,
    // client, staff.
    const std::vector<std::pair<std::string, std::array<long, 7>>> routes = {
        {"/dispatch", {OK, OK, OK, OK, OK, OK, OK}},
        {"/dispatch/export/csv", {OK, OK, OK, OK, OK, OK, OK}},
        {"/dispatch/escalations/summary", {OK, OK, OK, OK, OK, OK, OK}},
        {"/dispatch/assignment-check/staff", {OK, OK, OK, OK, OK, NO, NO}},
        {"/dispatch/DSP-M-0001", {OK, OK, OK, OK, OK, OK, OK}},
        {"/dispatch/DSP-M-0001/audit", {OK, OK, OK, OK, OK, OK, OK}},
        {"/dispatch/DSP-M-0001/email-deliveries", {OK, OK, OK, OK, OK, OK, OK}},
    };
    // Each expected array is read by the account's position in kSampleAccounts, so adding or
    // reordering accounts means changing every row of the table to match.
    for (const auto& [path, expected] : routes) {
        for (std::size_t i = 0; i < kSampleAccounts.size(); ++i) {
            SCOPED_TRACE(path + " as " + kSampleAccounts[i]);
            const Answer answer = get(path, kSampleAccounts[i]);
            EXPECT_EQ(answer.status, expected[i]) << answer.body;
            if (answer.status == NO) {
                // This text marks a refusal by role. An order assigned to someone else is also a
                // 403 but carries a different message, checked in the next test.
                EXPECT_EQ(answer.body, R"({"detail":"Insufficient role"})");
            }
        }
    }
}

TEST_F(DispatchReadRoutes, StaffSeeOnlyTheirOwnOrdersAndClientsSeeAll) {
    // The ages give one order per level: staff's New order at 25 minutes is Critical, and the
    // supervisor's at 12 is Overdue. The two Completed orders must not be counted in the summary.
    store_orders(*engine_, {order_row("DSP-S-0001", "Completed", minutes_ago(90), "staff"),
                            order_row("DSP-S-0002", "New", minutes_ago(25), "staff"),
                            order_row("DSP-S-0003", "Completed", minutes_ago(80), "supervisor"),
                            order_row("DSP-S-0004", "New", minutes_ago(12), "supervisor")});

    EXPECT_EQ(ids_of(get("/dispatch", "staff").json()), (Strings{"DSP-S-0002", "DSP-S-0001"}));
    // Creation time decides the order, not id or status: 12, 25, 80 and 90 minutes old.
    EXPECT_EQ(ids_of(get("/dispatch", "client").json()),
              (Strings{"DSP-S-0004", "DSP-S-0002", "DSP-S-0003", "DSP-S-0001"}));

    const std::string staff_csv = get("/dispatch/export/csv", "staff").body;
    // The leading line break and trailing comma tie the match to the first cell of a data row, so
    // the id appearing in some other column would not satisfy it.
    EXPECT_NE(staff_csv.find("\r\nDSP-S-0002,"), std::string::npos);
    EXPECT_NE(staff_csv.find("\r\nDSP-S-0001,"), std::string::npos);
    // Here the bare id is searched for, because another officer's order must not show up anywhere
    // in the text.
    EXPECT_EQ(staff_csv.find("DSP-S-0003"), std::string::npos);
    EXPECT_NE(get("/dispatch/export/csv", "client").body.find("DSP-S-0003"), std::string::npos);

    // Routine, New: Overdue at 10 minutes, Critical at 20.
    EXPECT_EQ(get("/dispatch/escalations/summary", "staff").json(),
              Json::parse(R"({"watch":0,"overdue":0,"critical":1,"total":1})"));
    // Total is 2 although four orders are stored, since the finished ones have no live escalation.
    EXPECT_EQ(get("/dispatch/escalations/summary", "client").json(),
              Json::parse(R"({"watch":0,"overdue":1,"critical":1,"total":2})"));

    for (const std::string path : {"/dispatch/DSP-S-0003", "/dispatch/DSP-S-0003/audit",
                                   "/dispatch/DSP-S-0003/email-deliveries"}) {
        SCOPED_TRACE(path);
        const Answer refused = get(path, "staff");
        EXPECT_EQ(refused.status, 403);
        EXPECT_EQ(refused.body, R"({"detail":"Dispatch order outside officer scope"})");
        EXPECT_EQ(get(path, "client").status, 200);
    }
    // Staff's own Completed order opens, so the refusals above come from the assignment and not
    // from the order being finished.
    EXPECT_EQ(get("/dispatch/DSP-S-0001", "staff").status, 200);
}

TEST_F(DispatchReadRoutes, TheListFiltersAndSearchesOnSqlite) {
    store_filter_orders(*engine_, api::utc_now());
    // The string here is the account whose token the fixture's get looks up. The dispatcher sees
    // orders of all officers, which the full id lists require.
    check_filters(get, "dispatcher");
}

TEST_F(DispatchReadRoutes, ALimitOutOfBoundsIsRefusedBeforeTheRefresh) {
    // At 30 minutes this order is due to become Critical, so a refresh would leave a visible trace
    // in both the order and the audit table.
    store_orders(*engine_, {order_row("DSP-L-0001", "New", minutes_ago(30), "staff")});
    // One value just below the range of 1 to 1000, one just above it, and one that is not a
    // number.
    for (const char* limit : {"0", "1001", "ten"}) {
        SCOPED_TRACE(limit);
        const Answer answer = get(std::string("/dispatch?limit=") + limit, "dispatcher");
        EXPECT_EQ(answer.status, 422);
        EXPECT_EQ(answer.json()["detail"][0]["loc"], Json::parse(R"(["query","limit"])"));
    }
    // Reading the tables directly matters here: another list request would itself run the refresh
    // and hide the difference.
    EXPECT_EQ(audit_rows(), 0);
    EXPECT_EQ(stored_order(*engine_, "DSP-L-0001").escalation_level, "None");

    // The upper bound itself is accepted, and this valid request stores the new level.
    EXPECT_EQ(get("/dispatch?limit=1000", "dispatcher").status, 200);
    EXPECT_EQ(stored_order(*engine_, "DSP-L-0001").escalation_level, "Critical");
    // Going from None straight to Critical writes a single audit row, with none for the levels in
    // between.
    EXPECT_EQ(audit_rows(), 1);
}

TEST_F(DispatchReadRoutes, TheCsvHoldsEveryColumnAsStored) {
    // The three orders are finished, so their stored levels do not move with the current time and
    // fixed dates can be used. The times and last_updated are set explicitly because the body is
    // compared byte for byte.
    DispatchOrder first =
        order_row("DSP-C-0001", "Completed", *api::parse_datetime("2026-03-01 14:05:09"), "staff");
    first.priority = "Urgent";
    first.location_area = "Dock";
    // The comma forces quotes around this cell.
    first.title = "Fence, north side";
    first.instructions = "Walk the fence";
    first.updated_by = "supervisor";
    first.acknowledged_at = api::parse_datetime("2026-03-01 14:06:00");
    // A fraction is written with six digits, so .25 becomes .250000, while whole seconds get no
    // fraction. en_route_at stays unset to give an empty cell between filled ones.
    first.on_scene_at = api::parse_datetime("2026-03-01 14:20:00.25");
    first.completed_at = api::parse_datetime("2026-03-01 15:00:00");
    first.linked_report_id = "RPT-20260301-0000AAAA";
    // The list becomes one cell joined with "; ", which needs no quoting because it holds no
    // comma.
    first.email_recipients = Json::array({"lead@x.org", "ops@x.org"});
    // Quotes inside a cell are doubled, and the cell itself is quoted.
    first.response_note = "Closed the \"gap\"";
    first.assignment_override_reason = "Only one nearby";
    // The export prints this stored level even though the order is Completed, whereas the list
    // route answers "None" for such an order.
    first.escalation_level = "Overdue";
    first.escalation_reason = "Acknowledgement overdue";
    first.escalated_at = api::parse_datetime("2026-03-01 14:15:09.000001");
    first.escalation_acknowledged_at = api::parse_datetime("2026-03-01 14:16:00");
    first.escalation_acknowledged_by = "supervisor";
    // No column carries this note, so the exact comparison below would fail if it leaked into the
    // export.
    first.escalation_acknowledgement_note = "Not exported";
    first.last_updated = *api::parse_datetime("2026-03-01 15:00:00");
    DispatchOrder second = order_row("DSP-C-0002", "Cancelled",
                                     *api::parse_datetime("2026-03-01 13:00:00.123456"), "manager");
    second.cancelled_at = api::parse_datetime("2026-03-01 13:01:00");
    second.last_updated = *api::parse_datetime("2026-03-01 13:01:00");
    DispatchOrder third =
        order_row("DSP-C-0003", "Completed", *api::parse_datetime("2026-03-01 12:00:00"), "staff");
    // A line break inside a cell stays a bare "\n" within quotes, while rows end in "\r\n".
    third.instructions = "Line one\nLine two";
    third.email_recipients = Json::array({"night@x.org"});
    third.last_updated = *api::parse_datetime("2026-03-01 12:30:00");
    // Stored out of order on purpose: the rows must come out by creation time, 14:05, 13:00, then
    // 12:00.
    store_orders(*engine_, {third, first, second});

    // Calls the service directly because Answer drops the response headers.
    const HttpResponse response = service_->call("GET", "/dispatch/export/csv", tokens_["manager"]);
    ASSERT_EQ(response.status, 200);
    EXPECT_EQ(response.header("content-type"), "text/csv; charset=utf-8");
    EXPECT_EQ(response.header("content-disposition"),
              "attachment; filename=TESKAR_dispatch_history.csv");
    // The body starts with the UTF-8 byte order mark. It must stay a separate literal: a hex
    // escape takes as many hex digits as follow, so the "d" of dispatch_id would become part of
    // the last byte.
    EXPECT_EQ(response.body,
              "\xEF\xBB\xBF"
              "dispatch_id,created_at,priority,site,location_area,title,instructions,assigned_to,"
              "created_by,updated_by,status,acknowledged_at,en_route_at,on_scene_at,completed_at,"
              "cancelled_at,linked_report_id,email_recipients,response_note,"
              "assignment_override_reason,escalation_level,escalation_reason,escalated_at,"
              "escalation_acknowledged_at,escalation_acknowledged_by,last_updated\r\n"
              "DSP-C-0001,2026-03-01 14:05:09,Urgent,North Gate,Dock,\"Fence, north side\","
              "Walk the fence,staff,dispatcher,supervisor,Completed,2026-03-01 14:06:00,,"
              "2026-03-01 14:20:00.250000,2026-03-01 15:00:00,,RPT-20260301-0000AAAA,"
              "lead@x.org; ops@x.org,\"Closed the \"\"gap\"\"\",Only one nearby,Overdue,"
              "Acknowledgement overdue,2026-03-01 14:15:09.000001,2026-03-01 14:16:00,"
              "supervisor,2026-03-01 15:00:00\r\n"
              "DSP-C-0002,2026-03-01 13:00:00.123456,Routine,North Gate,,Check the gate,,manager,"
              "dispatcher,dispatcher,Cancelled,,,,,2026-03-01 13:01:00,,,,,None,,,,,"
              "2026-03-01 13:01:00\r\n"
              "DSP-C-0003,2026-03-01 12:00:00,Routine,North Gate,,Check the gate,"
              "\"Line one\nLine two\",staff,dispatcher,dispatcher,Completed,,,,,,,night@x.org,,,"
              "None,,,,,2026-03-01 12:30:00\r\n");

    // Only the active orders, of which there are none.
    const std::string header_only =
        service_->call("GET", "/dispatch/export/csv?active_only=true", tokens_["manager"]).body;
    // The one line break is the one that ends the header.
    EXPECT_EQ(std::count(header_only.begin(), header_only.end(), '\n'), 1);
}

TEST_F(DispatchReadRoutes, TheAssignmentCheckNamesIssuesAndWritesNothing) {
    // One minute old and active, so it counts as staff's current work without being late.
    store_orders(*engine_, {order_row("DSP-A-0001", "Acknowledged", minutes_ago(1), "staff")});
    struct Case {
        std::string path;
        long status;
        std::string body;
    };
    // Both refusals are a 422 with a plain text detail: the first name has no active account, the
    // second has one whose role cannot be sent out.
    const std::vector<Case> refused = {
        {"/dispatch/assignment-check/nobody", 422,
         R"({"detail":"Assigned officer does not exist or is inactive: nobody"})"},
        {"/dispatch/assignment-check/dispatcher", 422,
         R"({"detail":"dispatcher does not have a field-assignment role"})"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.path);
        const Answer answer = get(c.path, "dispatcher");
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
    }

    // Without a status row the check reports no issues, not even the active order stored above.
    remove_officer_row("staff");
    // Taken after the row is removed, so the comparison would show the check creating a new one.
    const std::string before = dispatch_snapshot(*engine_);
    EXPECT_EQ(get("/dispatch/assignment-check/staff", "supervisor").json(),
              Json::parse(R"({"username":"staff","available_without_override":true,"issues":[]})"));
    EXPECT_EQ(dispatch_snapshot(*engine_), before);

    {
        // Puts the staff row back with a current order. The block commits and closes the session
        // before the next request reads the row.
        api::db::Session session(*engine_);
        api::OfficerStatus row{.username = "staff",
                               .status = "Assigned",
                               .current_dispatch_id = "DSP-A-0001",
                               .last_updated = api::utc_now()};
        session.add(row);
        session.commit();
    }
    // One order yields two issues, since both the officer's row and the order itself point to it.
    EXPECT_EQ(get("/dispatch/assignment-check/staff", "supervisor").json()["issues"],
              Json::parse(R"(["Officer is already assigned to DSP-A-0001",
                              "Officer has active dispatch DSP-A-0001"])"));
    // Excluding the order clears both issues, so the status "Assigned" alone does not count
    // against the officer.
    EXPECT_EQ(get("/dispatch/assignment-check/staff?excluding_dispatch_id=DSP-A-0001", "supervisor")
                  .json(),
              Json::parse(R"({"username":"staff","available_without_override":true,"issues":[]})"));
}

TEST_F(DispatchReadRoutes, TheDetailShowsTrailDeliveriesOfficerAndIssues) {
    DispatchOrder on_scene = order_row("DSP-D-0001", "On Scene", minutes_ago(5), "staff");
    // Kept recent so that the refresh run by the detail route finds nothing to escalate. A level
    // change would add an audit row and break the count of two below.
    on_scene.on_scene_at = minutes_ago(1);
    store_orders(*engine_,
                 {on_scene, order_row("DSP-D-0002", "Completed", minutes_ago(50), "manager")});
    {
        api::db::Session session(*engine_);
        // value() throws if staff has no status row, so this test depends on one being there from
        // the seed or from an earlier test.
        api::OfficerStatus staff = session.get<api::OfficerStatus>(std::string("staff")).value();
        staff.status = "On Scene";
        staff.current_dispatch_id = "DSP-D-0001";
        session.update(staff);
        // Written in this order so that the newest-first trail must return "Second" at index 0 and
        // "First" at index 1.
        for (const char* action : {"First", "Second"}) {
            api::AuditEvent event{.entity_type = "dispatch",
                                  .entity_id = "DSP-D-0001",
                                  .actor = "dispatcher",
                                  .action = action};
            session.add(event);
        }
        api::DispatchEmailDelivery delivery{
            .dispatch_id = "DSP-D-0001", .initiated_by = "staff", .status = "Skipped"};
        session.add(delivery);
        session.commit();
    }
    remove_officer_row("manager");

    const Json detail = get("/dispatch/DSP-D-0001", "staff").json();
    EXPECT_EQ(detail["order"]["dispatch_id"], "DSP-D-0001");
    EXPECT_EQ(detail["order"]["escalation_stage"], "on_scene_duration");
    EXPECT_EQ(detail["audit"].size(), 2u);
    EXPECT_EQ(detail["audit"][0]["action"], "Second");
    EXPECT_EQ(detail["email_deliveries"].size(), 1u);
    EXPECT_EQ(detail["email_deliveries"][0]["status"], "Skipped");
    EXPECT_EQ(detail["assigned_officer"]["status"], "On Scene");
    // Checks the key order as sent: sorted by name, "last_updated" would come before "username".
    EXPECT_EQ(detail["assigned_officer"].begin().key(), "username");
    // The trailing "Z" marks the time as UTC.
    EXPECT_TRUE(detail["assigned_officer"]["last_updated"].get<std::string>().ends_with("Z"));
    // The officer working this very order on scene is still reported.
    EXPECT_EQ(detail["assignment_issues"], Json::array({"Officer status is On Scene"}));
    EXPECT_EQ(get("/dispatch/DSP-D-0001/audit", "staff").json()[1]["action"], "First");
    EXPECT_EQ(get("/dispatch/DSP-D-0001/email-deliveries", "staff").json()[0]["dispatch_id"],
              "DSP-D-0001");

    const Json without_row = get("/dispatch/DSP-D-0002", "dispatcher").json();
    // The manager's status row was removed above, so the officer is null and no issues are listed,
    // and the request still succeeds.
    EXPECT_TRUE(without_row["assigned_officer"].is_null());
    EXPECT_EQ(without_row["assignment_issues"], Json::array());
}

TEST_F(DispatchReadRoutes, AnUnknownOrderKeepsTheRefreshWhileTrailAndDeliveriesRefreshNothing) {
    // At 9 minutes the order is just under the 10-minute overdue limit, so a refresh moves it from
    // None to Watch.
    store_orders(*engine_, {order_row("DSP-U-0001", "New", minutes_ago(9), "staff")});
    for (const std::string path :
         {"/dispatch/DSP-U-0001/audit", "/dispatch/DSP-U-0001/email-deliveries"}) {
        EXPECT_EQ(get(path, "dispatcher").body, "[]");
    }
    // The level is still None, so neither route above ran the refresh, and their empty answers
    // show that no audit row was written.
    EXPECT_EQ(stored_order(*engine_, "DSP-U-0001").escalation_level, "None");

    const Answer missing = get("/dispatch/DSP-NOT-THERE", "dispatcher");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, R"({"detail":"Dispatch order not found"})");
    // The refresh is saved before the lookup fails, so the 404 does not undo a change to a
    // different order.
    EXPECT_EQ(stored_order(*engine_, "DSP-U-0001").escalation_level, "Watch");
    api::db::Session session(*engine_, api::db::TransactionMode::Read);
    // SetUp emptied the audit table, so the first row is the change made by the refresh.
    const auto change = session.query<api::AuditEvent>().first().value();
    EXPECT_EQ(change.action, "Dispatch escalation changed");
    EXPECT_EQ(change.actor, "System timer");
    EXPECT_EQ(change.new_value, "Watch");
}

TEST(DispatchReadRoutesPostgres, TheListFiltersAndSearchesOnPostgresql) {
    TESKAR_REQUIRE_BACKEND(Backend::Postgresql);
    TestApp app(Backend::Postgresql);
    app.seed();
    // Ages are taken from the app's own clock, because that is the clock this in-process app works
    // with.
    store_filter_orders(app.engine(), app.clock().now());
    const std::string token = app.token_for("dispatcher", "dispatcher");
    check_filters(
        [&](const std::string& path, const std::string&) {
            // The helper passes paths without the prefix, so it is added here. The lambda ignores
            // its second argument and uses the captured token, which is the same value.
            const api::http::Reply reply = app.call("GET", "/api/v1" + path, token);
            return Answer{reply.status, reply.body};
        },
        token);
}

}  // namespace
}  // namespace teskar::test
