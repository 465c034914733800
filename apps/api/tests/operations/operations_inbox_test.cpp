// The operations inbox in process, on a real SQLite file and on the test PostgreSQL
// server: one operation read by a dispatcher, an officer and a customer account.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/emergency_event.hpp"
#include "app/models/gps.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/report.hpp"
#include "app/models/roster.hpp"
#include "app/models/site.hpp"
#include "app/models/user_preference.hpp"
#include "support/backend_fixtures.hpp"
#include "support/dispatch_rows.hpp"
#include "support/sample_accounts.hpp"
#include "support/stored_rows.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace api;
using Lines = std::vector<std::string>;

// Evening: the sample posts' 08:00-16:00 windows are closed; 15:00 in New York.
const DateTime kNow = *parse_datetime("2025-03-01T20:00:00Z");

// The row builders below take plain minute offsets and convert them here, so -0.5 means 19:59:30Z
// and 1440 means the same time tomorrow.
DateTime minutes(double offset) { return kNow.plus_seconds(offset * 60); }

// The assignee matters beyond the description: an officer's inbox holds only the orders assigned
// to that officer, while the dispatcher and the client see them all.
DispatchOrder order(const std::string& id, const std::string& status, const std::string& priority,
                    double created, const std::string& assignee) {
    DispatchOrder row = order_row(id, status, minutes(created), assignee);
    row.priority = priority;
    return row;
}

// The submitter decides what an officer sees: R-OVERDUE reaches staff as its author although it is
// assigned to supervisor, while R-ASSIGNED reaches staff as its assignee.
Report report(const std::string& id, const std::string& status, double submitted,
              const std::string& submitted_by) {
    return {.report_id = id,
            .submitted_at = minutes(submitted),
            .site = "North Gate",
            .submitted_by = submitted_by,
            .status = status};
}

// An empty post name is a case of its own, and the inbox words it by kind of item: "assigned post"
// for a late arrival, "Unassigned post" for a no-show, and the site's name in a confirmation
// request.
Shift shift(const std::string& id, const std::string& username, double start, double end,
            const std::string& status, const std::string& post_name = "") {
    return {.shift_id = id,
            .start_at = minutes(start),
            .end_at = minutes(end),
            .username = username,
            .site = "North Gate",
            .post_name = post_name,
            .status = status};
}

// With an empty site the inbox writes "Location pending", and with an empty order id it leaves out
// the last part of the description. SOS-MANAGER has both and reads "Acknowledged · North Gate ·
// D-URGENT".
EmergencyEvent emergency(const std::string& id, const std::string& username,
                         const std::string& status, double created, const std::string& site = "",
                         const std::string& order = "") {
    return {.sos_id = id,
            .username = username,
            .created_at = minutes(created),
            .status = status,
            .site = site,
            .current_dispatch_id = order};
}

// Longitude is fixed at the value of the North Gate site, so latitude alone sets the distance from
// it. The stored state is "Live" in all rows, which means that Stale and Lost in the answers are
// worked out from the time of receipt.
GPSLocation location(const std::string& username, double latitude, double received,
                     const std::string& error = "", const std::string& site = "") {
    return {.username = username,
            .latitude = latitude,
            .longitude = -74.0,
            .received_at = minutes(received),
            .sharing_enabled = true,
            .device_state = "Live",
            .error_message = error,
            .site = site};
}

// "severity kind entity_id | title | description | route | status | occurred_at".
std::string line(const Json& item) {
    // Only occurred_at may be null, which is written as "-"; a null in another of these fields
    // makes get<std::string>() throw and fails the test. Fields that are not joined here, such as
    // site, need their own check.
    return item["severity"].get<std::string>() + " " + item["kind"].get<std::string>() + " " +
           item["entity_id"].get<std::string>() + " | " + item["title"].get<std::string>() + " | " +
           item["description"].get<std::string>() + " | " + item["route"].get<std::string>() +
           " | " + item["status"].get<std::string>() + " | " +
           (item["occurred_at"].is_null() ? "-" : item["occurred_at"].get<std::string>());
}

// One operation serves the three roles, and the rows that must stay out of the inbox matter as
// much as those that appear. The expected lists are compared whole, so a changed offset, status or
// assignee in SetUp usually alters several of them.
class OperationsInbox : public SeededAppTest {
  protected:
    OperationsInbox() : SeededAppTest(kNow) {}

    void SetUp() override {
        SeededAppTest::SetUp();
        // Returning from the base SetUp early does not stop this one, so the rows are stored only
        // if there is an app to take the engine from.
        if (!app_) return;
        auto& engine = app_->engine();

        // The limit runs from the acknowledgement and not from creation: 8 minutes lie between 5
        // and 10, so the level due is Overdue, whereas the 30 minutes since creation would already
        // be Critical. The stored level is still None at this point.
        DispatchOrder overdue = order("D-URGENT", "Acknowledged", "Urgent", -30, "manager");
        overdue.acknowledged_at = minutes(-8);  // 5 minutes allowed, Critical at 10
        DispatchOrder acknowledged = order("D-ACK", "Acknowledged", "Routine", -10, "staff");
        // One minute after its acknowledgement this order has no level due. It counts in
        // active_dispatch but gets no line in the inbox, unlike the two New orders.
        acknowledged.acknowledged_at = minutes(-1);
        DispatchOrder critical = order("D-CRIT", "En Route", "Routine", -60, "supervisor");
        // At 45 minutes en route the order is past the 40 for Critical, and that makes a Routine
        // order a critical item.
        critical.en_route_at = minutes(-45);  // 20 minutes allowed, Critical at 40
        DispatchOrder done = order("D-DONE", "Completed", "Emergency", -90, "staff");
        done.completed_at = minutes(-70);
        // A completed order stays out of the list and out of escalated_dispatch even with a stored
        // Critical level, so that counter is 2 here: D-URGENT and D-CRIT.
        done.escalation_level = "Critical";
        store_orders(engine, {order("D-ROUTINE", "New", "Routine", -2, "staff"),
                              order("D-EMERGENCY", "New", "Emergency", -0.5, "staff"), overdue,
                              acknowledged, critical, done});

        Report late = report("R-OVERDUE", "Open", -300, "staff");
        // A due date that has passed makes the item critical and overdue. Its occurred_at is the
        // due date, 19:00Z, and not the submission time of 15:00Z.
        late.due_date = minutes(-60);
        late.assigned_to = "supervisor";
        late.category = "Safety";
        Report followed = report("R-FOLLOW", "Monitoring", -200, "manager");
        followed.follow_up_required = true;
        followed.risk = 4.5;
        // The due date is a day ahead, so the report is a warning and not overdue, and it sorts
        // first among the warnings with 2025-03-02T20:00:00Z. With no category or assignee set,
        // its description falls back to "Operational report".
        followed.due_date = minutes(1440);
        Report assigned = report("R-ASSIGNED", "Under Review", -100, "client");
        // An assignee is enough for a follow-up item, here of severity info. Without a due date
        // the item takes its submission time, 100 minutes before kNow, which is 18:20Z.
        assigned.assigned_to = "staff";
        assigned.category = "Guest Conduct";
        Report resolved = report("R-RESOLVED", "Resolved", -50, "staff");
        // Resolved overrides everything that would otherwise list the report: the past due date,
        // the assignee and the follow-up flag. R-CLOSED below checks the same for Closed.
        resolved.due_date = minutes(-60);
        resolved.assigned_to = "staff";
        resolved.follow_up_required = true;
        Report blank = report("R-BLANK", "Open", -40, "staff");
        // An assignee made of spaces counts as none, so this report stays out of the inbox just
        // like R-PLAIN, which has nothing to follow up.
        blank.assigned_to = "  ";
        Report closed = report("R-CLOSED", "Closed", -30, "staff");
        closed.due_date = minutes(-60);
        closed.follow_up_required = true;
        store_rows(engine, std::vector<Report>{late, followed, assigned, resolved, blank, closed,
                                               report("R-PLAIN", "Open", -20, "staff")});

        Shift checked = shift("S-CHECKED", "staff", -120, 180, "Checked In", "Main Gate");
        // The link by post id makes this shift the one checked-in officer at P-GATE, giving "1/2
        // checked in" and one vacant position.
        checked.post_id = "P-GATE";
        // Several rows sit next to a limit. A start 5 minutes ago raises no alert, 15 minutes
        // gives a warning and 30 minutes a critical item. A confirmation is requested up to 1440
        // minutes ahead, so S-HORIZON is listed and S-BEYOND at 1441 is not. S-OLD-NOSHOW, which
        // ended 241 minutes ago, no longer appears.
        store_rows(engine, std::vector<Shift>{
                               shift("S-CALLOFF", "manager", -60, 180, "Call-Off", "Main Gate"),
                               shift("S-NOSHOW", "supervisor", -120, 120, "No Show"),
                               shift("S-LATE", "staff", -30, 240, "Scheduled", "Main Gate"),
                               shift("S-LATE-CONFIRMED", "user1", -15, 200, "Confirmed"),
                               shift("S-GRACE", "dispatcher", -5, 200, "Scheduled", "Dock"),
                               shift("S-CONFIRM", "staff", 600, 900, "Scheduled"),
                               shift("S-HORIZON", "staff", 1440, 1500, "Scheduled", "Dock"),
                               shift("S-BEYOND", "staff", 1441, 1500, "Scheduled"),
                               shift("S-CONFIRMED", "staff", 700, 900, "Confirmed"),
                               shift("S-OLD-NOSHOW", "staff", -600, -241, "No Show"),
                               checked,
                           });
        // Post windows are read in UTC: 20:00 falls inside 18:00-23:00 and 19:00-22:00, while in
        // New York it is only 15:00. P-GATE becomes a critical item and P-DOCK, without the
        // critical_post flag, a warning.
        store_rows(engine, std::vector<Post>{{.post_id = "P-GATE",
                                              .site = "North Gate",
                                              .post_name = "Main Gate",
                                              .minimum_staff = 2,
                                              .critical_post = true,
                                              .default_start = "18:00",
                                              .default_end = "23:00"},
                                             {.post_id = "P-DOCK",
                                              .site = "South Yard",
                                              .post_name = "Dock",
                                              .minimum_staff = 1,
                                              .default_start = "19:00",
                                              .default_end = "22:00"}});

        // SOS-OVER must not appear for anyone because it is Resolved, although it is only a minute
        // old. An Acknowledged emergency is still listed as critical.
        store_rows(engine, std::vector<EmergencyEvent>{
                               emergency("SOS-STAFF", "staff", "Active", -0.5),
                               emergency("SOS-CLIENT", "client", "Active", -2),
                               emergency("SOS-MANAGER", "manager", "Acknowledged", -30,
                                         "North Gate", "D-URGENT"),
                               emergency("SOS-OVER", "supervisor", "Resolved", -1)});

        // These coordinates are the reference for the boundary check. A tenth of a degree of
        // latitude is about 11 km, so manager is outside, while the dispatcher's 0.0001 degrees is
        // about 11 metres and raises no alert.
        store_rows(engine,
                   std::vector<Site>{{.name = "North Gate", .latitude = 40.0, .longitude = -74.0}});
        // The duty status decides whether an old position matters: staff and supervisor were both
        // last heard an hour ago, but only staff, who is Available, is reported as Lost. user1
        // gets no status here and is still reported as Stale.
        replace_rows(engine,
                     std::vector<OfficerStatus>{
                         {.username = "staff", .status = "Available"},
                         {.username = "manager", .status = "Available", .site = "North Gate"},
                         {.username = "supervisor", .status = "Off Duty"},
                         {.username = "dispatcher", .status = "Available", .site = "North Gate"}});
        replace_rows(engine, std::vector<GPSLocation>{
                                 location("manager", 40.1, -0.1),  // Live, 11 km out
                                 location("staff", 40.0, -60),     // Lost
                                 location("supervisor", 40.0, -60),
                                 location("user1", 40.0, -3, "GPS signal weak", "South Yard"),
                                 location("dispatcher", 40.0001, -0.1),
                             });

        db::Session s(engine);
        // The client's existing preference is removed first so that the Berlin row replaces it.
        // The other two accounts get their roster times in New York time: the same 19:30Z start
        // reads 14:30 for them and 20:30 for the client.
        s.query<UserPreference>()
            .where(db::eq(&UserPreference::username, std::string("client")))
            .remove_all();
        UserPreference berlin{.username = "client", .timezone = "Europe/Berlin"};
        s.add(berlin);
        s.commit();
    }

    // Reading the inbox also writes: the escalation levels due at that moment are stored. Tests
    // that look at the stored level depend on whether this has been called before.
    Json inbox(const std::string& account) const {
        const auto answer = app_->call("GET", "/api/v1/operations/inbox",
                                       app_->token_for(account, sample_role(account)));
        // The method returns a value, so a fatal ASSERT can't be used here; the body in the
        // message shows what the server said if the status is wrong.
        EXPECT_EQ(answer.status, 200) << answer.body;
        return Json::parse(answer.body);
    }
    // The order of the items is kept, so comparing the result with a list checks the sorting as
    // well as the content.
    static Lines lines(const Json& answer) {
        Lines out;
        for (const Json& item : answer.at("items")) out.push_back(line(item));
        return out;
    }
};

// Severity comes first, then the latest occurred_at, so a future due date precedes the present.
// Items with equal times keep a fixed order too: at 19:00Z the critical ones run dispatch, report,
// gps.
TEST_P(OperationsInbox, ACommandUserSeesEverySourceSortedBySeverityAndTime) {
    const Json answer = inbox("dispatcher");
    EXPECT_EQ(
        lines(answer),
        (Lines{
            "critical roster P-GATE | Vacant post: North Gate — Main Gate | 1 position(s) vacant · "
            "1/2 checked in | /roster?tab=coverage | Vacant | 2025-03-01T20:00:00Z",
            "critical gps manager | GPS attention: manager | Live · Outside campus boundary | /gps "
            "| Live | 2025-03-01T19:59:54Z",
            "critical dispatch D-EMERGENCY | Emergency dispatch: Check the gate | Assigned to "
            "staff | /dispatch | New | 2025-03-01T19:59:30Z",
            "critical sos SOS-STAFF | Emergency SOS: staff | Active · Location pending | /sos | "
            "Active | 2025-03-01T19:59:30Z",
            "critical sos SOS-CLIENT | Emergency SOS: client | Active · Location pending | /sos | "
            "Active | 2025-03-01T19:58:00Z",
            "critical roster S-LATE | Late arrival: staff | Not checked in at Main Gate · "
            "scheduled 14:30 | /roster?shift=S-LATE | Late / not checked in | 2025-03-01T19:30:00Z",
            "critical sos SOS-MANAGER | Emergency SOS: manager | Acknowledged · North Gate · "
            "D-URGENT | /sos | Acknowledged | 2025-03-01T19:30:00Z",
            "critical dispatch D-CRIT | Routine dispatch: Check the gate | Assigned to supervisor "
            "· Critical | /dispatch | En Route | 2025-03-01T19:00:00Z",
            "critical report R-OVERDUE | Overdue report follow-up: R-OVERDUE | Safety · Assigned "
            "to supervisor | /reports/R-OVERDUE | Open | 2025-03-01T19:00:00Z",
            "critical gps staff | GPS attention: staff | Lost | /gps | Lost | 2025-03-01T19:00:00Z",
            "critical roster S-NOSHOW | Roster exception: supervisor — No Show | Unassigned post · "
            "2025-03-01 13:00 | /roster?shift=S-NOSHOW | No Show | 2025-03-01T18:00:00Z",
            "warning report R-FOLLOW | Report follow-up: R-FOLLOW | Operational report | "
            "/reports/R-FOLLOW | Monitoring | 2025-03-02T20:00:00Z",
            "warning roster P-DOCK | Vacant post: South Yard — Dock | 1 position(s) vacant · 0/1 "
            "checked in | /roster?tab=coverage | Vacant | 2025-03-01T20:00:00Z",
            "warning gps user1 | GPS attention: user1 | Stale · GPS signal weak | /gps | Stale | "
            "2025-03-01T19:57:00Z",
            "warning roster S-LATE-CONFIRMED | Late arrival: user1 | Not checked in at assigned "
            "post · scheduled 14:45 | /roster?shift=S-LATE-CONFIRMED | Late / not checked in | "
            "2025-03-01T19:45:00Z",
            "warning dispatch D-URGENT | Urgent dispatch: Check the gate | Assigned to manager · "
            "Overdue | /dispatch | Acknowledged | 2025-03-01T19:30:00Z",
            "warning roster S-CALLOFF | Roster exception: manager — Call-Off | Main Gate · "
            "2025-03-01 14:00 | /roster?shift=S-CALLOFF | Call-Off | 2025-03-01T19:00:00Z",
            "info dispatch D-ROUTINE | Routine dispatch: Check the gate | Assigned to staff | "
            "/dispatch | New | 2025-03-01T19:58:00Z",
            "info report R-ASSIGNED | Report follow-up: R-ASSIGNED | Guest Conduct · Assigned to "
            "staff | /reports/R-ASSIGNED | Under Review | 2025-03-01T18:20:00Z",
        }));
    // Late and call-off and no-show shifts, plus the two vacant positions.
    EXPECT_EQ(answer.at("counts"), Json({{"total", 19},
                                         {"new_dispatch", 2},
                                         {"active_dispatch", 5},
                                         {"escalated_dispatch", 2},
                                         {"active_follow_up", 3},
                                         {"overdue_reports", 1},
                                         {"roster_alerts", 6},
                                         {"gps_alerts", 3}}));
    // The answer carries the time of the app's clock, which the fixture starts at kNow, so the
    // exact text can be expected.
    EXPECT_EQ(answer.at("generated_at"), "2025-03-01T20:00:00Z");
    // The first item is the vacant P-GATE post, dated at the time of reading and therefore ahead
    // of all other critical items. Its site is checked here because line() leaves that field out.
    const Json& first = answer.at("items").at(0);
    EXPECT_EQ(first.at("site"), "North Gate");
}

// Staff gets the two confirmation requests that the dispatcher does not see, but no colleague's
// call-off or no-show and no vacant posts. D-ACK is counted as a third active order without being
// listed.
TEST_P(OperationsInbox, AnOfficerSeesOwnWorkConfirmationRequestsAndOwnEmergency) {
    const Json answer = inbox("staff");
    EXPECT_EQ(
        lines(answer),
        (Lines{
            "critical dispatch D-EMERGENCY | Emergency dispatch: Check the gate | Assigned to "
            "staff | /dispatch | New | 2025-03-01T19:59:30Z",
            "critical sos SOS-STAFF | Emergency SOS: staff | Active · Location pending | /sos | "
            "Active | 2025-03-01T19:59:30Z",
            "critical roster S-LATE | Late arrival: staff | Not checked in at Main Gate · "
            "scheduled 14:30 | /roster?shift=S-LATE | Late / not checked in | 2025-03-01T19:30:00Z",
            "critical report R-OVERDUE | Overdue report follow-up: R-OVERDUE | Safety · Assigned "
            "to supervisor | /reports/R-OVERDUE | Open | 2025-03-01T19:00:00Z",
            "info roster S-HORIZON | Shift confirmation required: Dock | 2025-03-02 15:00 · North "
            "Gate | /roster?shift=S-HORIZON | Scheduled | 2025-03-02T20:00:00Z",
            "info roster S-CONFIRM | Shift confirmation required: North Gate | 2025-03-02 01:00 · "
            "North Gate | /roster?shift=S-CONFIRM | Scheduled | 2025-03-02T06:00:00Z",
            "info dispatch D-ROUTINE | Routine dispatch: Check the gate | Assigned to staff | "
            "/dispatch | New | 2025-03-01T19:58:00Z",
            "info report R-ASSIGNED | Report follow-up: R-ASSIGNED | Guest Conduct · Assigned to "
            "staff | /reports/R-ASSIGNED | Under Review | 2025-03-01T18:20:00Z",
        }));
    // Own late shift and two unconfirmed ones; no GPS alerts outside the command roles.
    EXPECT_EQ(answer.at("counts"), Json({{"total", 8},
                                         {"new_dispatch", 2},
                                         {"active_dispatch", 3},
                                         {"escalated_dispatch", 0},
                                         {"active_follow_up", 2},
                                         {"overdue_reports", 1},
                                         {"roster_alerts", 3},
                                         {"gps_alerts", 0}}));
}

// Dispatch, report and roster items match the dispatcher's except for the time zone. Without the
// two posts, three GPS items and two emergencies of others, 19 items become 12.
TEST_P(OperationsInbox, ACustomerAccountSeesNoPostsNoGpsAndOnlyItsOwnEmergency) {
    const Json answer = inbox("client");
    // Roster times in the caller's zone: Berlin is an hour ahead of UTC.
    EXPECT_EQ(
        lines(answer),
        (Lines{
            "critical dispatch D-EMERGENCY | Emergency dispatch: Check the gate | Assigned to "
            "staff | /dispatch | New | 2025-03-01T19:59:30Z",
            "critical sos SOS-CLIENT | Emergency SOS: client | Active · Location pending | /sos | "
            "Active | 2025-03-01T19:58:00Z",
            "critical roster S-LATE | Late arrival: staff | Not checked in at Main Gate · "
            "scheduled 20:30 | /roster?shift=S-LATE | Late / not checked in | 2025-03-01T19:30:00Z",
            "critical dispatch D-CRIT | Routine dispatch: Check the gate | Assigned to supervisor "
            "· Critical | /dispatch | En Route | 2025-03-01T19:00:00Z",
            "critical report R-OVERDUE | Overdue report follow-up: R-OVERDUE | Safety · Assigned "
            "to supervisor | /reports/R-OVERDUE | Open | 2025-03-01T19:00:00Z",
            "critical roster S-NOSHOW | Roster exception: supervisor — No Show | Unassigned post · "
            "2025-03-01 19:00 | /roster?shift=S-NOSHOW | No Show | 2025-03-01T18:00:00Z",
            "warning report R-FOLLOW | Report follow-up: R-FOLLOW | Operational report | "
            "/reports/R-FOLLOW | Monitoring | 2025-03-02T20:00:00Z",
            "warning roster S-LATE-CONFIRMED | Late arrival: user1 | Not checked in at assigned "
            "post · scheduled 20:45 | /roster?shift=S-LATE-CONFIRMED | Late / not checked in | "
            "2025-03-01T19:45:00Z",
            "warning dispatch D-URGENT | Urgent dispatch: Check the gate | Assigned to manager · "
            "Overdue | /dispatch | Acknowledged | 2025-03-01T19:30:00Z",
            "warning roster S-CALLOFF | Roster exception: manager — Call-Off | Main Gate · "
            "2025-03-01 20:00 | /roster?shift=S-CALLOFF | Call-Off | 2025-03-01T19:00:00Z",
            "info dispatch D-ROUTINE | Routine dispatch: Check the gate | Assigned to staff | "
            "/dispatch | New | 2025-03-01T19:58:00Z",
            "info report R-ASSIGNED | Report follow-up: R-ASSIGNED | Guest Conduct · Assigned to "
            "staff | /reports/R-ASSIGNED | Under Review | 2025-03-01T18:20:00Z",
        }));
    // The two vacant positions still count in roster_alerts, so it stays at 6 although only four
    // roster items are listed. GPS alerts, by contrast, are missing from both the list and the
    // counts.
    EXPECT_EQ(answer.at("counts"), Json({{"total", 12},
                                         {"new_dispatch", 2},
                                         {"active_dispatch", 5},
                                         {"escalated_dispatch", 2},
                                         {"active_follow_up", 3},
                                         {"overdue_reports", 1},
                                         {"roster_alerts", 6},
                                         {"gps_alerts", 0}}));
}

TEST_P(OperationsInbox, ReadingStoresTheLevelsDueNow) {
    EXPECT_EQ(stored_order(app_->engine(), "D-URGENT").escalation_level, "None");
    // The answer is ignored because only the write matters, and a customer's read is enough to
    // store the levels of orders assigned to other accounts.
    inbox("client");
    EXPECT_EQ(stored_order(app_->engine(), "D-URGENT").escalation_level, "Overdue");
    EXPECT_EQ(stored_order(app_->engine(), "D-CRIT").escalation_level, "Critical");
    // Three minutes on, the Urgent order is Critical in the answer and in the store.
    app_->clock().set(minutes(3));
    // Eleven minutes have now passed since the acknowledgement, beyond the 10 for Critical, so
    // this second read must raise the stored Overdue once more.
    const Json answer = inbox("dispatcher");
    // Without this flag the test would pass if the order were missing, since the checks in the
    // loop would simply never run.
    bool found = false;
    for (const Json& item : answer.at("items"))
        if (item.at("entity_id") == "D-URGENT") {
            found = true;
            // The same order was a warning while it was Overdue; reaching Critical raises the
            // item's severity along with the text.
            EXPECT_EQ(item.at("severity"), "critical");
            EXPECT_EQ(item.at("description"), "Assigned to manager · Critical");
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(stored_order(app_->engine(), "D-URGENT").escalation_level, "Critical");
}

// Officer statuses, sites and preferences stay in place, which shows that they produce no items by
// themselves. The three accounts cover the different views, since their lists are put together
// differently.
TEST_P(OperationsInbox, AnEmptyOperationGivesAnEmptyInbox) {
    db::Session s(app_->engine());
    s.query<DispatchOrder>().remove_all();
    s.query<Report>().remove_all();
    s.query<Shift>().remove_all();
    s.query<Post>().remove_all();
    s.query<EmergencyEvent>().remove_all();
    s.query<GPSLocation>().remove_all();
    // The deletions must be committed before the requests below, which would otherwise still find
    // the old rows.
    s.commit();
    for (const char* account : {"admin", "staff", "client"}) {
        SCOPED_TRACE(account);
        const Json answer = inbox(account);
        EXPECT_TRUE(answer.at("items").empty());
        for (const auto& [key, value] : answer.at("counts").items()) EXPECT_EQ(value, 0) << key;
    }
}

// This supplies the parameters for the suite, so a new TEST_P above is run on both databases
// without further registration.
TESKAR_ON_BOTH_BACKENDS(Databases, OperationsInbox);

}  // namespace
}  // namespace teskar::test
