// Creating, changing and acknowledging dispatch orders through the route table with the
// sample accounts, on SQLite and PostgreSQL: officer rows, audit rows, refusals that
// change nothing, simultaneous creates, and what is sent after the commit.
#include <gtest/gtest.h>

#include <future>

#include "app/db/condition.hpp"
#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/user.hpp"
#include "app/services/roster/shift_checks.hpp"
#include "app/text.hpp"
#include "support/backend_fixtures.hpp"
#include "support/dispatch_rows.hpp"
#include "support/session_waits.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using api::DateTime;
using api::DispatchOrder;
using api::Json;
using Strings = std::vector<std::string>;

// Start of the test clock. Expected timestamps are this time plus the advances made, so 60 seconds
// later reads 12:01:00Z.
const DateTime kStart = api::parse_datetime("2026-03-02 12:00:00").value();

// Body of a valid create request for the given assignee. Fields in extra are merged last and win,
// so {"priority": "Routine"} replaces the "Urgent" set here.
std::string create_body(const std::string& assignee, Json extra = Json::object()) {
    Json body = {{"priority", "Urgent"},
                 {"site", "North Gate"},
                 {"title", "Fence breach"},
                 {"assigned_to", assignee}};
    body.update(extra);
    return body.dump();
}

// Fixture that sends requests straight to the route table with app_->call(), without a network
// server, on whichever database the parameter names. Tests change orders with create() and
// patch(), then read the stored result back through officer(), trail() and deliveries(). These
// helpers open short sessions of their own, so they see committed rows and hold no transaction
// while a request runs.
class DispatchChanges : public SeededAppTest {
  protected:
    void SetUp() override {
        SeededAppTest::SetUp();
        // The base set-up can end without an app, and then there is no clock to set.
        if (!app_) return;
        app_->clock().set(kStart);
    }

    api::db::Engine& engine() { return app_->engine(); }
    // The path is relative to the dispatch routes, so an empty one addresses the collection for
    // creating and listing. The token is made anew for each call.
    api::http::Reply call(const std::string& method, const std::string& path,
                          const std::string& user, const std::string& body = "") {
        return app_->call(method, "/api/v1/dispatch" + path, token(user), body);
    }
    // The role comes from the stored user row, so a token matches the sample account. A name
    // without a row gets the "staff" role.
    std::string token(const std::string& user) {
        api::db::Session session(engine(), api::db::TransactionMode::Read);
        const auto row =
            session.query<api::User>().where(api::db::eq(&api::User::username, user)).first();
        return app_->token_for(user, row ? row->role : "staff");
    }
    // A new order of `assignee` created by the dispatcher; its id.
    std::string create(const std::string& assignee, Json extra = Json::object()) {
        const auto reply = call("POST", "", "dispatcher", create_body(assignee, extra));
        EXPECT_EQ(reply.status, 201) << reply.body;
        return Json::parse(reply.body).at("dispatch_id");
    }
    // Returns the parsed reply for refusals too, so a caller can pass 409 as the expected status
    // and read "detail" from the result.
    Json patch(const std::string& id, const std::string& user, const Json& body,
               int expected = 200) {
        const auto reply = call("PATCH", "/" + id, user, body.dump());
        EXPECT_EQ(reply.status, expected) << reply.body;
        return Json::parse(reply.body);
    }
    // Gives no value when the officer has no status row, so callers that use value() fail at once
    // in that case.
    std::optional<api::OfficerStatus> officer(const std::string& username) {
        api::db::Session session(engine(), api::db::TransactionMode::Read);
        return session.get<api::OfficerStatus>(username);
    }
    // Sets an officer's state directly, without a request and thus without audit rows.
    void set_officer(const std::string& username, const std::string& status) {
        api::db::Session session(engine());
        // The row is built from just these two fields, so an update also resets site, post and
        // current order to their defaults.
        api::OfficerStatus row{.username = username, .status = status};
        if (session.get<api::OfficerStatus>(username))
            session.update(row);
        else
            session.add(row);
        session.commit();
    }
    // The entity's audit rows, oldest first, as "action|field|old|new|note|actor".
    Strings trail(const std::string& entity_type, const std::string& id) {
        api::db::Session session(engine(), api::db::TransactionMode::Read);
        Strings lines;
        for (const auto& e : session.query<api::AuditEvent>()
                                 .where(api::db::eq(&api::AuditEvent::entity_type, entity_type))
                                 .where(api::db::eq(&api::AuditEvent::entity_id, id))
                                 .order_by(&api::AuditEvent::id)
                                 .all())
            lines.push_back(e.action + "|" + e.field + "|" + e.old_value + "|" + e.new_value + "|" +
                            e.note + "|" + e.actor);
        return lines;
    }
    // Counts delivery records of any status, so a "Skipped" one counts as well.
    std::int64_t deliveries() {
        api::db::Session session(engine(), api::db::TransactionMode::Read);
        return session.query<api::DispatchEmailDelivery>().count();
    }
};

TEST_P(DispatchChanges, CreatingAssignsTheOfficerAndAuditsTheOrder) {
    // 1,100 characters, each two bytes: the note keeps the first 1,000 whole ones.
    std::string instructions;
    // Gives 2,200 bytes. The kept 1,000 characters take 2,000 of them, so a limit counted in bytes
    // would show up as a shorter note.
    for (int i = 0; i < 1100; ++i) instructions += "\u00E9";
    const auto reply = call("POST", "", "dispatcher",
                            create_body("staff", {{"instructions", instructions},
                                                  {"location_area", "Loading dock"},
                                                  {"linked_report_id", "  "},
                                                  {"email_recipients", {"lead@x.org"}}}));
    ASSERT_EQ(reply.status, 201) << reply.body;
    const Json order = Json::parse(reply.body);
    const std::string id = order.at("dispatch_id");
    EXPECT_TRUE(id.starts_with("DSP-")) << id;
    EXPECT_EQ(order["status"], "New");
    EXPECT_EQ(order["created_by"], "dispatcher");
    EXPECT_EQ(order["updated_by"], "dispatcher");
    // Two spaces count as no link: the field is stored empty and no report is looked up, unlike "
    // RPT-X " in the refusal cases below.
    EXPECT_EQ(order["linked_report_id"], "");
    EXPECT_EQ(order["email_recipients"], Json::array({"lead@x.org"}));
    EXPECT_EQ(order["escalation_level"], "None");
    EXPECT_EQ(order["escalation_stage"], "acknowledge");
    EXPECT_EQ(order["allowed_next_statuses"], Json::array({"Acknowledged", "Cancelled"}));

    const auto row = officer("staff").value();
    EXPECT_EQ(row.status, "Assigned");
    EXPECT_EQ(row.site, "North Gate");
    // The officer's post is taken from the order's location_area, and the site above from its
    // site.
    EXPECT_EQ(row.post_assignment, "Loading dock");
    EXPECT_EQ(row.current_dispatch_id, id);
    // The trail holds exactly one row, with the shortened instructions as its note.
    EXPECT_EQ(trail("dispatch", id), Strings{"Dispatch order created||||" +
                                             api::utf8_prefix(instructions, 1000) + "|dispatcher"});
    // Status and order id are joined with " / ". The officer had no order before, so nothing
    // follows the slash in the old value.
    EXPECT_EQ(trail("officer_status", "staff"),
              Strings{"Dispatch synchronization|status|Available / |Assigned / " + id +
                      "|Automatically synchronized from dispatch order " + id + ".|dispatcher"});
}

// Runs a table of refused requests against two stored orders and compares a snapshot of the rows
// after each. Since nothing may change, the cases do not depend on their order.
TEST_P(DispatchChanges, EveryRefusalKeepsEveryRow) {
    // Each order occupies its officer: staff gets one to act on, and the supervisor's serves as an
    // order outside staff's scope and as a conflict for reassignment.
    const std::string mine = create("staff");
    const std::string other = create("supervisor");
    // One refused request with its expected answer. An empty detail stands for a validation error,
    // whose detail is a list and not a sentence.
    struct Case {
        std::string user, method, path, body;
        int status;
        std::string detail;  // empty: request validation
    };
    const std::string kOfficers = "Officers may update only dispatch status and response notes";
    // Some cases fix finer rules. "Staff" is refused, so user names match by exact case. An
    // officer who sends "title": null is refused, because the key's presence counts and not its
    // value. An allowed field does not excuse a forbidden one beside it.
    const std::vector<Case> cases = {
        {"staff", "POST", "", create_body("staff"), 403, "Insufficient role"},
        {"client", "POST", "", create_body("staff"), 403, "Insufficient role"},
        {"dispatcher", "POST", "", create_body("staff", {{"priority", "High"}}), 422,
         "Priority must be one of: Routine, Priority, Urgent, Emergency"},
        {"dispatcher", "POST", "", create_body("nobody"), 422,
         "Assigned officer does not exist or is inactive: nobody"},
        {"dispatcher", "POST", "", create_body("Staff"), 422,
         "Assigned officer does not exist or is inactive: Staff"},
        {"dispatcher", "POST", "", create_body("dispatcher"), 422,
         "dispatcher does not have a field-assignment role"},
        {"dispatcher", "POST", "", create_body("manager", {{"linked_report_id", " RPT-X "}}), 422,
         "Linked report not found: RPT-X"},
        {"dispatcher", "POST", "", R"({"site":"North Gate","assigned_to":"staff"})", 422, ""},
        {"dispatcher", "POST", "", create_body("manager", {{"email_recipients", {"not-mail"}}}),
         422, ""},
        {"dispatcher", "PATCH", "/DSP-NONE", R"({"status":"Acknowledged"})", 404,
         "Dispatch order not found"},
        {"staff", "PATCH", "/" + other, R"({"status":"Acknowledged"})", 403,
         "Dispatch order outside officer scope"},
        {"staff", "PATCH", "/" + mine, R"({"title":null})", 403, kOfficers},
        {"staff", "PATCH", "/" + mine, R"({"status":"Acknowledged","assigned_to":"staff"})", 403,
         kOfficers},
        {"client", "PATCH", "/" + mine, R"({"response_note":"x"})", 403, "Insufficient role"},
        {"dispatcher", "PATCH", "/" + mine, R"({"priority":"urgent"})", 422,
         "Priority must be one of: Routine, Priority, Urgent, Emergency"},
        {"dispatcher", "PATCH", "/" + mine, R"({"linked_report_id":"RPT-1"})", 422,
         "Linked report not found: RPT-1"},
        {"dispatcher", "PATCH", "/" + mine, R"({"status":"Completed"})", 409,
         "Status cannot move from New to Completed. Allowed: Acknowledged, Cancelled"},
        {"dispatcher", "PATCH", "/" + mine, R"({"assigned_to":"client"})", 422,
         "client does not have a field-assignment role"},
        // The supervisor holds an active order of their own.
        {"dispatcher", "PATCH", "/" + mine, R"({"assigned_to":"supervisor"})", 409,
         "Assignment override required: Officer is already assigned to " + other +
             "; Officer has active dispatch " + other + ". Enter an override reason to continue."},
        {"staff", "POST", "/" + mine + "/acknowledge-escalation", "{}", 403, "Insufficient role"},
        {"dispatcher", "POST", "/" + mine + "/acknowledge-escalation", "{}", 409,
         "Only overdue or critical escalation alerts can be acknowledged"},
        {"dispatcher", "POST", "/DSP-NONE/acknowledge-escalation", "{}", 404,
         "Dispatch order not found"},
    };
    // Taken after both creates, so it includes their officer and audit changes.
    const std::string before = dispatch_snapshot(engine());
    for (const Case& c : cases) {
        // Names the failing request in the output, as all cases share the same checks.
        SCOPED_TRACE(c.user + " " + c.method + " " + c.path + " " + c.body);
        const auto reply = call(c.method, c.path, c.user, c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        const Json detail = Json::parse(reply.body).at("detail");
        if (c.detail.empty())
            EXPECT_TRUE(detail.is_array()) << reply.body;
        else
            EXPECT_EQ(detail, c.detail);
        // Checked inside the loop, so the first case that leaves a change behind is the one
        // reported first.
        EXPECT_EQ(dispatch_snapshot(engine()), before);
    }
}

// Creates a second order for an officer who already has one, first without a usable reason and
// then with one.
TEST_P(DispatchChanges, AnOverrideIsRefusedWithBothIssuesThenRecordedWithItsReason) {
    const std::string first = create("staff");
    const std::string issues =
        "Officer is already assigned to " + first + "; Officer has active dispatch " + first;
    // A reason made of spaces counts as none, so the create is refused and both issues are listed,
    // joined by "; ".
    auto reply = call("POST", "", "dispatcher",
                      create_body("staff", {{"assignment_override_reason", "   "}}));
    EXPECT_EQ(reply.status, 409);
    EXPECT_EQ(Json::parse(reply.body)["detail"], "Assignment override required: " + issues +
                                                     ". Enter an override reason to continue.");

    const std::string second =
        create("staff", {{"assignment_override_reason", "  Only officer on site  "}});
    api::db::Session session(engine(), api::db::TransactionMode::Read);
    // The stored reason has lost the spaces around it, and the audit note below uses the same
    // trimmed text.
    EXPECT_EQ(session.get<DispatchOrder>(second)->assignment_override_reason,
              "Only officer on site");
    // The approval gets a row of its own after the creation row. Its note is the reason, " | " and
    // the issues that were overridden. The old value is empty because a new order had no assignee.
    EXPECT_EQ(trail("dispatch", second),
              (Strings{"Dispatch order created|||||dispatcher",
                       "Assignment override approved|assigned_to||staff|Only officer on site | " +
                           issues + "|dispatcher"}));
    // The officer's row now points at the newer order, although the first one is still active.
    EXPECT_EQ(officer("staff")->current_dispatch_id, second);
}

TEST_P(DispatchChanges, AnOfficerMovesTheirOwnOrderThroughItsStatuses) {
    const std::string id = create("staff");
    app_->clock().advance(60s);
    Json order = patch(id, "staff", {{"status", "Acknowledged"}});
    EXPECT_EQ(order["status"], "Acknowledged");
    EXPECT_EQ(order["acknowledged_at"], "2026-03-02T12:01:00Z");
    EXPECT_EQ(order["updated_by"], "staff");
    // Acknowledging leaves the officer "Assigned"; the row changes with "On Scene" below.
    EXPECT_EQ(officer("staff")->status, "Assigned");
    EXPECT_EQ(trail("dispatch", id).back(),
              "Dispatch moved to Acknowledged|status|New|Acknowledged||staff");

    // Skipping En Route leaves its stamp empty; the move's note is the response note.
    app_->clock().advance(60s);
    // The step from Acknowledged to On Scene is accepted directly. This is 120 seconds after the
    // start, hence the 12:02:00Z stamp.
    order = patch(id, "staff", {{"status", "On Scene"}, {"response_note", "At the gate"}});
    EXPECT_TRUE(order["en_route_at"].is_null());
    EXPECT_EQ(order["on_scene_at"], "2026-03-02T12:02:00Z");
    EXPECT_EQ(officer("staff")->status, "On Scene");
    const Strings lines = trail("dispatch", id);
    // One request gives three rows: one for each changed field, then one for the move. The note
    // text appears both as the new value of response_note and as the note of the move.
    EXPECT_EQ(
        Strings(lines.end() - 3, lines.end()),
        (Strings{"Dispatch order updated|status|Acknowledged|On Scene||staff",
                 "Dispatch order updated|response_note||At the gate||staff",
                 "Dispatch moved to On Scene|status|Acknowledged|On Scene|At the gate|staff"}));

    // The move's note keeps the last 1,000 whole characters of the response note.
    std::string tail;
    // With the leading "X" the response note has 1,001 characters, one over the limit. The dropped
    // character is the "X", so the end is kept here, whereas creating an order keeps the
    // beginning.
    for (int i = 0; i < 1000; ++i) tail += "\u00E9";
    order = patch(id, "staff", {{"status", "Completed"}, {"response_note", "X" + tail}});
    EXPECT_EQ(trail("dispatch", id).back(),
              "Dispatch moved to Completed|status|On Scene|Completed|" + tail + "|staff");
    EXPECT_FALSE(order["completed_at"].is_null());
    EXPECT_EQ(order["allowed_next_statuses"], Json::array());
    // Completing the order frees its officer for new work.
    EXPECT_EQ(officer("staff")->status, "Available");
    EXPECT_EQ(deliveries(), 1);  // delivery is off: one "Skipped" record

    // Completed has no next status, so the refusal ends in "none" where it would otherwise list
    // the allowed ones.
    EXPECT_EQ(patch(id, "staff", {{"status", "Cancelled"}}, 409)["detail"],
              "Status cannot move from Completed to Cancelled. Allowed: none");
    // A finished order stays editable; no second completion e-mail.
    patch(id, "staff", {{"response_note", "Gate locked"}});
    // The count would be 2 if a change to a finished order were treated as a new completion.
    EXPECT_EQ(deliveries(), 1);
}

// Separates two requests that both change no field: an empty body leaves the rows as they were,
// while naming the current status still marks the order as updated.
TEST_P(DispatchChanges, TheCurrentStatusAloneTouchesTheOrderAndAnEmptyBodyNothing) {
    const std::string id = create("staff");
    const std::string before_empty = dispatch_snapshot(engine());
    const Json unchanged = patch(id, "manager", Json::object());
    // The manager sent the request, yet the dispatcher remains the last editor, since nothing was
    // written.
    EXPECT_EQ(unchanged["updated_by"], "dispatcher");
    EXPECT_EQ(dispatch_snapshot(engine()), before_empty);

    const std::size_t audit_rows = trail("dispatch", id).size();
    app_->clock().advance(90s);
    // Ninety seconds after the start, so last_updated becomes 12:01:30Z. A null title from a
    // manager means no change and does not clear the field.
    const Json order = patch(id, "manager", {{"status", "New"}, {"title", nullptr}});
    EXPECT_EQ(order["updated_by"], "manager");
    EXPECT_EQ(order["last_updated"], "2026-03-02T12:01:30Z");
    EXPECT_EQ(order["title"], "Fence breach");
    EXPECT_TRUE(order["acknowledged_at"].is_null());
    // The order was touched, but no value differs from before, so there is nothing to audit.
    EXPECT_EQ(trail("dispatch", id).size(), audit_rows);
}

TEST_P(DispatchChanges, CommandEditsAreAuditedFieldByField) {
    const std::string id = create("staff", {{"email_recipients", {"a@x.org"}}});
    // The assignee is not changed here, so the override reason is treated as an ordinary field and
    // keeps its surrounding spaces, unlike the reason given on create.
    patch(id, "supervisor",
          {{"priority", "Emergency"},
           {"site", "South Yard"},
           {"email_recipients", {"a@x.org", "b@x.org"}},
           {"assignment_override_reason", " kept as sent "}});
    const Strings lines = trail("dispatch", id);
    // Skips the creation row; the other four match the four edited fields. A list is written as
    // one value with "; " between the addresses.
    EXPECT_EQ(
        Strings(lines.begin() + 1, lines.end()),
        (Strings{"Dispatch order updated|priority|Urgent|Emergency||supervisor",
                 "Dispatch order updated|site|North Gate|South Yard||supervisor",
                 "Dispatch order updated|email_recipients|a@x.org|a@x.org; b@x.org||supervisor",
                 "Dispatch order updated|assignment_override_reason|| kept as sent ||supervisor"}));
    // The new site also reaches the officer who holds the order.
    EXPECT_EQ(officer("staff")->site, "South Yard");
}

TEST_P(DispatchChanges, ReassigningAnOnSceneOrderReleasesThePreviousOfficer) {
    const std::string id = create("staff");
    // Brings the order to On Scene step by step, so the reassignment has a status other than New
    // to carry over.
    for (const char* status : {"Acknowledged", "En Route", "On Scene"})
        patch(id, "staff", {{"status", status}});
    // Off duty is the single reason for the conflict, because the manager holds no order.
    set_officer("manager", "Off Duty");

    EXPECT_EQ(patch(id, "dispatcher", {{"assigned_to", "manager"}}, 409)["detail"],
              "Assignment override required: Officer status is Off Duty. Enter an override "
              "reason to continue.");
    // The same reassignment goes through once a reason is given. The spaces around it matter for
    // the audit rows checked below.
    patch(id, "dispatcher",
          {{"assigned_to", "manager"}, {"assignment_override_reason", "  Closest  "}});

    // The previous officer is released completely: available again, with site and order cleared.
    const auto previous = officer("staff").value();
    EXPECT_EQ(previous.status, "Available");
    EXPECT_EQ(previous.site, "");
    EXPECT_EQ(previous.current_dispatch_id, "");
    EXPECT_EQ(trail("officer_status", "staff").back(),
              "Dispatch reassignment synchronization|status|On Scene|Available|Released from "
              "reassigned dispatch order " +
                  id + ".|dispatcher");
    const auto next = officer("manager").value();
    // The new officer takes over the state that matches the order, "On Scene", and not the
    // "Assigned" of a new order.
    EXPECT_EQ(next.status, "On Scene");
    EXPECT_EQ(next.current_dispatch_id, id);
    const Strings lines = trail("dispatch", id);
    // The approval row comes before the field rows and trims the reason to "Closest", while the
    // field row records it as sent, with its spaces.
    EXPECT_EQ(Strings(lines.end() - 3, lines.end()),
              (Strings{"Reassignment override approved|assigned_to|staff|manager|Closest | "
                       "Officer status is Off Duty|dispatcher",
                       "Dispatch order updated|assigned_to|staff|manager||dispatcher",
                       "Dispatch order updated|assignment_override_reason||  Closest  "
                       "||dispatcher"}));
}

// Moves one Routine order through Watch, Overdue and Critical by advancing the clock, and tries
// the acknowledgement at the first two levels.
TEST_P(DispatchChanges, OnlyOverdueOrCriticalLevelsAreAcknowledgedUntilTheLevelMoves) {
    const std::string id = create("staff", {{"priority", "Routine"}});  // acknowledge: 10 min
    const std::string path = "/" + id + "/acknowledge-escalation";
    // Nine of the ten minutes have passed, so the order is close to its limit but not over it, and
    // acknowledging is refused.
    app_->clock().advance(9min);  // Watch
    auto reply = call("POST", path, "supervisor", R"({"note":"x"})");
    EXPECT_EQ(reply.status, 409);
    // The refresh before the check stays stored.
    EXPECT_EQ(stored_order(engine(), id).escalation_level, "Watch");

    // Nine plus two makes eleven minutes, one past the limit, which is also why the
    // acknowledgement is stamped 12:11:00Z.
    app_->clock().advance(2min);  // Overdue
    reply = call("POST", path, "supervisor", R"({"note":"  On it  "})");
    ASSERT_EQ(reply.status, 200) << reply.body;
    const Json detail = Json::parse(reply.body);
    EXPECT_EQ(detail["order"]["escalation_level"], "Overdue");
    EXPECT_EQ(detail["order"]["escalation_acknowledged_by"], "supervisor");
    EXPECT_EQ(detail["order"]["escalation_acknowledged_at"], "2026-03-02T12:11:00Z");
    // The reply lists the newest audit row first, whereas trail() has the same row last.
    EXPECT_EQ(detail["audit"][0]["action"], "Dispatch escalation acknowledged");
    // Old and new value are both "Overdue": acknowledging records who has seen the alert and does
    // not lower the level.
    EXPECT_EQ(trail("dispatch", id).back(),
              "Dispatch escalation acknowledged|escalation_level|Overdue|Overdue|On it|supervisor");
    EXPECT_EQ(stored_order(engine(), id).escalation_acknowledgement_note, "On it");

    app_->clock().advance(10min);  // Critical: the acknowledgement is cleared
    // Listing the orders is the one request made after the clock moved, so the stored level and
    // the cleared acknowledgement checked below come from this read. The order is now 21 minutes
    // old.
    ASSERT_EQ(call("GET", "", "dispatcher").status, 200);
    const DispatchOrder order = stored_order(engine(), id);
    EXPECT_EQ(order.escalation_level, "Critical");
    EXPECT_FALSE(order.escalation_acknowledged_at.has_value());
    EXPECT_EQ(order.escalation_acknowledged_by, "");
}

// Two creates for one available officer at once: the second waits for the first's
// commit (PostgreSQL: on the officer's users row), then sees the assignment.
TEST_P(DispatchChanges, SimultaneousCreatesForOneOfficerStoreOne) {
    std::optional<api::db::Session> holder;
    // On PostgreSQL the test holds the officer's lock itself, so the creates have to queue behind
    // it and really overlap. On SQLite they simply run at the same time.
    if (GetParam() == Backend::Postgresql) {
        holder.emplace(engine());
        api::roster::lock_officer(*holder, "staff");
    }
    // Fetched once up front, so the two threads do nothing but send the request.
    const std::string token_value = token("dispatcher");
    const auto send = [&] {
        return app_->call("POST", "/api/v1/dispatch", token_value, create_body("staff")).status;
    };
    // The async policy gives each request its own thread; without it, a request might not start
    // until get() is called.
    auto first = std::async(std::launch::async, send);
    auto second = std::async(std::launch::async, send);
    if (holder) {
        // Waits until a session is seen blocked on the lock before letting go. The commit must
        // come before the get() calls below, which would otherwise wait for creates that cannot
        // proceed.
        EXPECT_TRUE(wait_for_blocked_session(engine()));
        holder->commit();
    }
    std::vector<int> statuses{first.get(), second.get()};
    // Either request may win, so the statuses are sorted and the check does not depend on which
    // one did.
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (std::vector<int>{201, 409}));
    api::db::Session session(engine(), api::db::TransactionMode::Read);
    // The refused create left no order behind.
    EXPECT_EQ(session.query<DispatchOrder>().count(), 1);
}

// Runs the tests above once for each backend; GetParam() tells them which one is in use.
TESKAR_ON_BOTH_BACKENDS(Backends, DispatchChanges);

}  // namespace
}  // namespace teskar::test
