// Filing, changing and following up reports in process, on SQLite and PostgreSQL: what
// each change stores and audits, stamped actions in the actor's zone at a set clock,
// and the closed-report e-mail against a real SMTP server, sent before the event.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/settings_tables.hpp"
#include "app/models/user.hpp"
#include "app/models/user_preference.hpp"
#include "support/backend_fixtures.hpp"
#include "support/closed_port.hpp"
#include "support/document_reader.hpp"
#include "support/event_recorder.hpp"
#include "support/report_fixture.hpp"
#include "support/sample_accounts.hpp"
#include "support/smtp_server.hpp"

namespace teskar::test {
namespace {

using namespace api;

// Sends report requests through an in-process app, then reads the rows back in separate sessions,
// so the reply and the stored state are checked apart. The workflow tests run once per backend
// with a clock they set themselves; the e-mail tests own an app and point its mail settings at a
// chosen port. Tests that start from an existing report place it with add_report, which leaves no
// audit or follow-up rows, so every row counted later comes from the requests. An event recorder
// has to exist before the request whose events it should see.
constexpr const char* kReport = "RPT-20260105-0000C0DE";

// Takes text with or without an offset; the due-date checks below use the form without one, since
// that is how the stored date compares.
DateTime at(const char* text) { return parse_datetime(text).value(); }

class ReportWorkflow : public SeededAppTest {
  protected:
    // A return or skip inside the base SetUp ends only that function, so control comes back here
    // even when no app was made; the check keeps the clock line from dereferencing null.
    void SetUp() override {
        SeededAppTest::SetUp();
        if (!app_) return;
        // This instant is 09:12 in New York and 18:12 in Dubai, and its date is the one expected
        // in new report ids.
        app_->clock().set(at("2026-01-05T14:12:00Z"));
    }

    // A staff account "jdoe", with a time-zone preference unless `zone` is empty.
    void add_jdoe(const std::string& zone) {
        // Can be called again within one test: the old preference is always removed and the user
        // is added only if absent, so a loop can move the same account from zone to zone.
        db::Session session(app_->engine());
        session.query<UserPreference>()
            .where(db::eq(&UserPreference::username, std::string("jdoe")))
            .remove_all();
        if (!session.query<User>().where(db::eq(&User::username, std::string("jdoe"))).first()) {
            // Requests carry a token from token_for, so no password is checked and the hash can be
            // any text.
            User jdoe{.username = "jdoe", .password_hash = "unused", .role = "staff"};
            session.add(jdoe);
        }
        // With an empty zone the earlier removal still takes effect, which leaves the account with
        // no preference row at all.
        if (!zone.empty()) {
            UserPreference preference{.username = "jdoe", .timezone = zone};
            session.add(preference);
        }
        session.commit();
    }

    // A null body goes out as an empty string, which suits GET. To send a JSON null, put it inside
    // an object, as in {"due_date": null}; that object is not itself null and is dumped as usual.
    http::Reply call(const std::string& method, const std::string& path, const std::string& who,
                     const Json& body = nullptr) {
        // jdoe is created by this fixture rather than taken from the sample accounts, so the role
        // is given here and must match the one in add_jdoe.
        const std::string role = who == "jdoe" ? "staff" : sample_role(who);
        return app_->call(method, "/api/v1/reports" + path, app_->token_for(who, role),
                          body.is_null() ? "" : body.dump());
    }

    // Rows come oldest first by id, so a test can index them in the order they were written. The
    // detail route answers the other way round, newest first.
    std::vector<AuditEvent> audit_of(const std::string& report_id) {
        db::Session session(app_->engine(), db::TransactionMode::Read);
        return session.query<AuditEvent>()
            .where(db::eq(&AuditEvent::entity_id, report_id))
            .order_by(&AuditEvent::id)
            .all();
    }
    // Same order as audit_of. An update adds one row here however many fields it changes, while
    // the audit gets one row per changed field.
    std::vector<ReportFollowUp> history_of(const std::string& report_id) {
        db::Session session(app_->engine(), db::TransactionMode::Read);
        return session.query<ReportFollowUp>()
            .where(db::eq(&ReportFollowUp::report_id, report_id))
            .order_by(&ReportFollowUp::id)
            .all();
    }
};

TEST_P(ReportWorkflow, FilingAReportStoresTheBodyAndAuditsItsStart) {
    EventRecorder events(app_->context().realtime);
    // Longer than the 500 characters the audit note keeps, so the cut shows: 600 go in and 500 are
    // expected in the audit row.
    const std::string comments(600, 'c');
    const http::Reply created = call("POST", "", "staff",
                                     {{"site", "North Gate"},
                                      {"comments", comments},
                                      {"risk", 3},
                                      {"due_date", "2026-01-09T00:00:00Z"},
                                      {"email_recipients", {"lead@x.org"}}});
    ASSERT_EQ(created.status, 201) << created.body;
    const Json report = Json::parse(created.body);
    const std::string id = report["report_id"];
    EXPECT_TRUE(id.starts_with("RPT-20260105-")) << id;
    EXPECT_EQ(report["status"], "Open");
    EXPECT_EQ(report["submitted_by"], "staff");
    EXPECT_EQ(report["submitted_at"], "2026-01-05T14:12:00Z");
    // The date was sent with "Z" and comes back without an offset, while submitted_at keeps its
    // "Z".
    EXPECT_EQ(report["due_date"], "2026-01-09T00:00:00");
    EXPECT_EQ(report["risk"], 3.0);
    EXPECT_EQ(report["image_names"], Json::array());
    EXPECT_EQ(report["email_recipients"], Json::array({"lead@x.org"}));

    const auto audit = audit_of(id);
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].action, "Report created");
    EXPECT_EQ(audit[0].actor, "staff");
    EXPECT_EQ(audit[0].note, std::string(500, 'c'));
    // Filing is recorded in the audit only; follow-up history starts with the first later change.
    EXPECT_TRUE(history_of(id).empty());
    EXPECT_EQ(events.events(),
              (std::vector<Json>{{{"type", "report.created"}, {"entity_id", id}}}));

    // A staff member may not hand the report to someone on filing.
    const http::Reply assigned = call(
        "POST", "", "staff", {{"site", "Gate"}, {"comments", "x"}, {"assigned_to", "dispatcher"}});
    EXPECT_EQ(assigned.status, 403);
    EXPECT_EQ(detail_of(assigned.body), "Your role cannot assign a report during submission");
    // Still the one event from the accepted filing: a refused one announces nothing.
    EXPECT_EQ(events.events().size(), 1u);
}

TEST_P(ReportWorkflow, StampedActionsShowTheActorsZone) {
    struct Case {
        std::string zone;  // "" for no preference row
        std::string first_stamp, second_stamp;
    };
    // A missing preference and an unknown zone name both fall back to New York time. From 14:12Z,
    // five hours back gives 09:12 EST and four hours ahead gives 18:12, shown as "+04" because
    // that zone has no letter abbreviation.
    const std::vector<Case> cases = {
        {"", "2026-01-05 09:12 EST", "2026-01-05 09:40 EST"},
        {"America/New_York", "2026-01-05 09:12 EST", "2026-01-05 09:40 EST"},
        {"Asia/Dubai", "2026-01-05 18:12 +04", "2026-01-05 18:40 +04"},
        {"Mars/Olympus_Mons", "2026-01-05 09:12 EST", "2026-01-05 09:40 EST"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone.empty() ? "no preference" : c.zone);
        add_jdoe(c.zone);
        // The database lives through the whole loop, so each case needs its own id: 0000AA01 for
        // the first, up to 0000AA04. Otherwise stamps and audit rows of earlier cases would be
        // counted again.
        const std::string id = "RPT-20260105-0000AA0" + std::to_string(++n);
        add_report(*app_, id, "jdoe");
        // The previous case left the clock at 14:40, so it has to be set back before the first
        // follow-up.
        app_->clock().set(at("2026-01-05T14:12:00Z"));
        ASSERT_EQ(call("POST", "/" + id + "/follow-ups", "jdoe",
                       {{"action_taken", "  Checked the east fence.  "}})
                      .status,
                  201);
        app_->clock().set(at("2026-01-05T14:40:00Z"));
        const http::Reply second =
            call("POST", "/" + id + "/follow-ups", "jdoe",
                 {{"action_taken", "Called the client."}, {"note", "All quiet"}});
        ASSERT_EQ(second.status, 201) << second.body;
        // New entries are appended after a blank line, never replacing older ones, and the action
        // text loses its outer blanks. The note of the second follow-up does not appear in this
        // field.
        EXPECT_EQ(stored_report(*app_, id).actions_taken,
                  "[" + c.first_stamp + " | jdoe]\nChecked the east fence.\n\n[" + c.second_stamp +
                      " | jdoe]\nCalled the client.");

        const Json row = Json::parse(second.body);
        EXPECT_EQ(row["entry_type"], "Follow-up");
        EXPECT_EQ(row["created_by"], "jdoe");
        EXPECT_EQ(row["action_taken"], "Called the client.");
        EXPECT_EQ(row["note"], "All quiet");
        EXPECT_EQ(row["status_from"], "Open");
        EXPECT_EQ(row["status_to"], "Open");
        const auto audit = audit_of(id);
        ASSERT_EQ(audit.size(), 2u);
        EXPECT_EQ(audit[1].action, "Follow-up added");
        // The audit has a single note column, so action and note are joined by a line break,
        // action first.
        EXPECT_EQ(audit[1].note, "Called the client.\nAll quiet");
        // The status did not move, yet a follow-up's audit row still records it on both sides.
        EXPECT_EQ(audit[1].old_value, "Open");
        EXPECT_EQ(audit[1].new_value, "Open");
    }
}

TEST_P(ReportWorkflow, AFollowUpNeedsAnActionANoteOrAWorkflowKey) {
    // The last argument is the assignee. It has to be "staff" so that sending the same assignee at
    // the end of the test is no reassignment.
    add_report(*app_, kReport, "staff", "Open", "staff");
    EventRecorder events(app_->context().realtime);
    const std::string path = std::string("/") + kReport + "/follow-ups";
    struct Case {
        std::string name;
        Json body;
        long status;
    };
    // For workflow keys the presence of the key counts, not its value: false or null is enough to
    // accept the follow-up. Notes and actions count only if something is left after trimming
    // blanks, tabs and line breaks.
    const std::vector<Case> cases = {
        {"blanks only", {{"note", "   "}, {"action_taken", "\n\t"}}, 422},
        {"nothing", Json::object(), 422},
        {"a flag set to false", {{"note", "  "}, {"follow_up_required", false}}, 201},
        {"a status of null", {{"status", nullptr}}, 201},
        {"a due date of null", {{"due_date", nullptr}}, 201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, because the accepted ones add rows and a single snapshot from
        // before the loop would no longer match.
        const ReportState before = report_state(*app_, kReport);
        const http::Reply answer = call("POST", path, "staff", c.body);
        ASSERT_EQ(answer.status, c.status) << answer.body;
        if (c.status == 422) {
            EXPECT_EQ(detail_of(answer.body), "Enter an action, review note, or workflow change");
            EXPECT_EQ(report_state(*app_, kReport), before);
        }
    }
    // Nulls changed nothing; each accepted follow-up left a row and one event.
    const Report report = stored_report(*app_, kReport);
    EXPECT_EQ(report.status, "Open");
    EXPECT_EQ(report.due_date, std::nullopt);
    EXPECT_EQ(report.actions_taken, "");
    // Three of the five cases are accepted, so three rows; the two refused ones left none.
    EXPECT_EQ(history_of(kReport).size(), 3u);
    EXPECT_EQ(events.types(), (std::vector<std::string>(3, "report.followup")));

    // Workflow keys are checked like an update's.
    const http::Reply unknown = call("POST", path, "staff", {{"status", "Archived"}});
    EXPECT_EQ(unknown.status, 422);
    EXPECT_EQ(detail_of(unknown.body),
              "Status must be one of: Open, Under Review, Monitoring, Resolved, Closed");
    // Staff may add follow-ups but not hand the report over, so the whole request is refused with
    // 403.
    const http::Reply handed = call("POST", path, "staff", {{"assigned_to", "dispatcher"}});
    EXPECT_EQ(handed.status, 403);
    EXPECT_EQ(detail_of(handed.body), "Your role cannot change report assignments");
    // The current assignee sent again is no change of assignment.
    const http::Reply same = call("POST", path, "staff",
                                  {{"assigned_to", "staff"}, {"due_date", "2026-02-01T00:00:00Z"}});
    EXPECT_EQ(same.status, 201) << same.body;
    EXPECT_EQ(Json::parse(same.body)["due_date"], "2026-02-01T00:00:00");
}

TEST_P(ReportWorkflow, AReviewNoteAloneIsAuditedWithoutChangingFields) {
    const Report before = add_report(*app_, kReport, "staff", "Under Review", "dispatcher");
    const http::Reply answer = call("PATCH", std::string("/") + kReport, "supervisor",
                                    {{"review_note", "  Looked at it  "}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    const auto audit = audit_of(kReport);
    // One row although no field changed: without it the note would leave no trace in the audit.
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0].action, "Review note added");
    EXPECT_EQ(audit[0].note, "Looked at it");
    const auto history = history_of(kReport);
    ASSERT_EQ(history.size(), 1u);
    // The entry type tells the two routes apart: PATCH writes "Workflow update", the follow-ups
    // route writes "Follow-up".
    EXPECT_EQ(history[0].entry_type, "Workflow update");
    EXPECT_EQ(history[0].note, "Looked at it");
    // With nothing moved, the from and to columns both hold the current value instead of staying
    // empty.
    EXPECT_EQ(history[0].status_from, "Under Review");
    EXPECT_EQ(history[0].status_to, "Under Review");
    EXPECT_EQ(history[0].assigned_from, "dispatcher");
    EXPECT_EQ(history[0].assigned_to, "dispatcher");
    EXPECT_EQ(stored_report(*app_, kReport).last_updated, before.last_updated);
}

TEST_P(ReportWorkflow, AnUpdateAuditsEachChangedFieldInRecordOrder) {
    add_report(*app_, kReport, "staff", "Open", "dispatcher");
    {
        // The block ends this session before the request below opens its own, so the request
        // starts from committed values.
        db::Session session(app_->engine());
        Report report = session.get<Report>(std::string(kReport)).value();
        // Stored without an offset on purpose; the request sends the same date with "Z", which
        // must not count as a change.
        report.due_date = at("2026-03-31T00:00:00");
        report.email_recipients = Json::array({"lead@x.org"});
        session.update(report);
        session.commit();
    }
    EventRecorder events(app_->context().realtime);
    const std::string path = std::string("/") + kReport;
    // Nine keys go in and six audit rows come out: due_date and comments match what is stored, and
    // review_note is not a field but becomes the note on each row.
    const http::Reply answer = call("PATCH", path, "supervisor",
                                    {{"risk", 3},
                                     {"assigned_to", "staff"},
                                     {"status", "Under Review"},
                                     {"follow_up_required", true},
                                     {"email_recipients", {"lead@x.org", "desk@x.org"}},
                                     {"due_date", "2026-03-31T00:00:00Z"},
                                     {"occurred_at", "2026-01-04T22:30:00+04:00"},
                                     {"comments", "Fence damaged near the east gate."},
                                     {"review_note", "Escalated"}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(Json::parse(answer.body)["status"], "Under Review");

    // The due date resent with "Z" is the same instant; the comments are unchanged.
    struct Change {
        std::string field, old_value, new_value;
    };
    // The order here is the order of the audit rows, not that of the request. Values are kept as
    // text in a fixed style: a flag as "True", a risk with its decimal, lists in single quotes,
    // unset values as empty text, and a new time with the offset it was sent with.
    const std::vector<Change> expected = {
        {"status", "Open", "Under Review"},
        {"assigned_to", "dispatcher", "staff"},
        {"follow_up_required", "", "True"},
        {"risk", "1.0", "3.0"},
        {"email_recipients", "['lead@x.org']", "['lead@x.org', 'desk@x.org']"},
        {"occurred_at", "", "2026-01-04 22:30:00+04:00"},
    };
    const auto audit = audit_of(kReport);
    // A hard stop here, since the loop below indexes audit by the length of expected.
    ASSERT_EQ(audit.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].field);
        EXPECT_EQ(audit[i].action, "Report updated");
        EXPECT_EQ(audit[i].field, expected[i].field);
        EXPECT_EQ(audit[i].old_value, expected[i].old_value);
        EXPECT_EQ(audit[i].new_value, expected[i].new_value);
        EXPECT_EQ(audit[i].note, "Escalated");
    }
    const Report stored = stored_report(*app_, kReport);
    // The audit shows the time as sent, but the column holds the instant: 22:30 at +04:00 is 18:30
    // UTC.
    EXPECT_EQ(stored.occurred_at, at("2026-01-04T18:30:00Z"));
    const auto history = history_of(kReport);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].status_from, "Open");
    EXPECT_EQ(history[0].status_to, "Under Review");
    EXPECT_EQ(history[0].assigned_from, "dispatcher");
    EXPECT_EQ(history[0].assigned_to, "staff");
    EXPECT_TRUE(history[0].follow_up_required);
    EXPECT_EQ(history[0].due_date, at("2026-03-31T00:00:00"));
    // Six changed fields still make a single event, because events follow requests and not fields.
    EXPECT_EQ(events.types(), (std::vector<std::string>{"report.updated"}));

    // A changed due date keeps the offset it was sent with; null clears it.
    ASSERT_EQ(call("PATCH", path, "supervisor", {{"due_date", "2026-04-02T00:00:00Z"}}).status,
              200);
    ASSERT_EQ(call("PATCH", path, "supervisor", {{"due_date", nullptr}}).status, 200);
    // The first update filled indexes 0 to 5, so the two due-date changes sit at 6 and 7.
    const auto later = audit_of(kReport);
    ASSERT_EQ(later.size(), expected.size() + 2);
    // The old value is read from the column, which has no offset, while the new one is written as
    // sent. So the same date appears as "+00:00" in row 6 and without it as the old value of row
    // 7.
    EXPECT_EQ(later[6].old_value, "2026-03-31 00:00:00");
    EXPECT_EQ(later[6].new_value, "2026-04-02 00:00:00+00:00");
    EXPECT_EQ(later[7].old_value, "2026-04-02 00:00:00");
    EXPECT_EQ(later[7].new_value, "");

    // Resending what is stored changes nothing and writes nothing.
    const ReportState same = report_state(*app_, kReport);
    // Risk is sent as 3.0 after having been set with 3; the comparison is by value, so this is no
    // change.
    ASSERT_EQ(call("PATCH", path, "supervisor", {{"status", "Under Review"}, {"risk", 3.0}}).status,
              200);
    EXPECT_EQ(report_state(*app_, kReport), same);

    // Columns that take no null refuse one; nothing is stored.
    for (const char* field : {"site", "status", "risk", "email_recipients", "follow_up_required"}) {
        SCOPED_TRACE(field);
        const http::Reply refused = call("PATCH", path, "supervisor", {{field, nullptr}});
        EXPECT_EQ(refused.status, 422) << refused.body;
        // This kind of 422 carries a list in detail, unlike the 422 for an unknown status, whose
        // detail is one sentence.
        EXPECT_TRUE(Json::parse(refused.body)["detail"].is_array());
    }
    EXPECT_EQ(report_state(*app_, kReport), same);
    // Unlike those columns, a null review note is accepted and counts as no note, so the request
    // succeeds and writes nothing.
    EXPECT_EQ(call("PATCH", path, "supervisor", {{"review_note", nullptr}}).status, 200);
    EXPECT_EQ(report_state(*app_, kReport), same);
}

TEST_P(ReportWorkflow, ClosingNeedsResolvedFirstAndAClosingRole) {
    add_report(*app_, kReport, "staff", "Open");
    const std::string path = std::string("/") + kReport;
    // The last member is read by the expected code: for 200 it is the status in the reply,
    // otherwise the refusal text.
    struct Step {
        std::string who;
        Json body;
        long status;
        std::string detail_or_status;
    };
    // The steps build on each other, so their order matters. The dispatcher is refused while the
    // report is already Resolved, which shows the 403 comes from the role and not from the 409
    // rule before it.
    const std::vector<Step> steps = {
        {"supervisor",
         {{"status", "Closed"}},
         409,
         "A report must be Resolved before it can be Closed"},
        {"supervisor", {{"status", "Resolved"}}, 200, "Resolved"},
        {"dispatcher", {{"status", "Closed"}}, 403, "Your role cannot close reports"},
        {"staff", {{"status", "Closed"}}, 200, "Closed"},
        {"staff", {{"status", "Closed"}}, 200, "Closed"},
        // A closed report reopens to any status, by any editor.
        {"dispatcher", {{"status", "Monitoring"}}, 200, "Monitoring"},
        {"supervisor",
         {{"status", "Pending"}},
         422,
         "Status must be one of: Open, Under Review, Monitoring, Resolved, Closed"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.who + " " + step.body.dump());
        // Each refused step is compared with the state just before it, which the accepted steps
        // keep changing.
        const ReportState before = report_state(*app_, kReport);
        const http::Reply answer = call("PATCH", path, step.who, step.body);
        ASSERT_EQ(answer.status, step.status) << answer.body;
        if (step.status == 200) {
            EXPECT_EQ(Json::parse(answer.body)["status"], step.detail_or_status);
        } else {
            EXPECT_EQ(detail_of(answer.body), step.detail_or_status);
            EXPECT_EQ(report_state(*app_, kReport), before);
        }
    }
    // Closing once sent one e-mail attempt (delivery is off here: "Skipped").
    db::Session session(app_->engine(), db::TransactionMode::Read);
    const auto deliveries = session.query<EmailDelivery>().all();
    // Two steps ask for Closed successfully, but the second finds the report closed already, so
    // only the first counts as an entry and leaves a delivery row.
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].status, "Skipped");
    EXPECT_EQ(deliveries[0].initiated_by, "staff");
}

TEST_P(ReportWorkflow, TheDetailListsEverythingNewestFirst) {
    add_report(*app_, kReport, "staff", "Open");
    add_evidence(*app_, kReport, "first.txt", "one");
    // Moves time on so that the two files, and later the two notes, do not share a timestamp and
    // "newest first" has one clear answer.
    app_->clock().advance(std::chrono::minutes(1));
    add_evidence(*app_, kReport, "second.txt", "two");
    for (const char* note : {"first note", "second note"}) {
        app_->clock().advance(std::chrono::minutes(1));
        ASSERT_EQ(
            call("POST", std::string("/") + kReport + "/follow-ups", "staff", {{"note", note}})
                .status,
            201);
    }
    const http::Reply answer = call("GET", std::string("/") + kReport, "client");
    ASSERT_EQ(answer.status, 200) << answer.body;
    const Json detail = Json::parse(answer.body);
    EXPECT_EQ(detail["report"]["report_id"], kReport);
    // File names inside the report stay in the order they were added, although the evidence list
    // beside them starts with the newest.
    EXPECT_EQ(detail["report"]["image_names"], Json::array({"first.txt", "second.txt"}));
    ASSERT_EQ(detail["evidence"].size(), 2u);
    EXPECT_EQ(detail["evidence"][0]["original_name"], "second.txt");
    ASSERT_EQ(detail["follow_ups"].size(), 2u);
    EXPECT_EQ(detail["follow_ups"][0]["note"], "second note");
    // Both rows come from the follow-ups; placing the report and its evidence through the helpers
    // writes no audit.
    ASSERT_EQ(detail["audit"].size(), 2u);
    EXPECT_EQ(detail["audit"][0]["note"], "second note");
    EXPECT_EQ(detail["email_deliveries"], Json::array());

    EXPECT_EQ(detail_of(call("GET", "/RPT-20990101-00000000", "client").body), "Report not found");
}

// TEST_P bodies run only when the suite is instantiated, so a new test in this fixture needs
// nothing more to cover both databases.
TESKAR_ON_BOTH_BACKENDS(Backends, ReportWorkflow);

// The closed-report e-mail through the routes, against a real SMTP server.
class ReportClosureEmail : public ::testing::Test {
  protected:
    // The password variable is cleared first, so a value from the surrounding environment cannot
    // reach these tests. The recipient is stored before any closure, as the mail goes to the
    // addresses on the report.
    void SetUp() override {
        ::unsetenv("TESKAR_SMTP_PASSWORD");
        app_.seed();
        add_report(app_, kReport, "staff", "Open");
        db::Session session(app_.engine());
        Report report = session.get<Report>(std::string(kReport)).value();
        report.email_recipients = Json::array({"lead@x.org"});
        session.update(report);
        session.commit();
    }

    // Call this before the request that closes the report. Existing rows are removed so that the
    // new one is the only settings row, and security "None" matches the plain test server.
    void configure(int port) {
        db::Session session(app_.engine());
        session.query<EmailSettings>().remove_all();
        EmailSettings row;
        row.enabled = true;
        row.smtp_host = "127.0.0.1";
        row.smtp_port = port;
        row.security = "None";
        row.sender_email = "ops@teskar.example";
        session.add(row);
        session.commit();
    }

    // The user name doubles as the role, so pass only accounts named after their role, such as
    // "supervisor" or "staff". Success is 200 for the PATCH but 201 when follow_up selects the
    // POST.
    http::Reply change(const std::string& who, const Json& body, bool follow_up = false) {
        return app_.call(
            follow_up ? "POST" : "PATCH",
            std::string("/api/v1/reports/") + kReport + (follow_up ? "/follow-ups" : ""),
            app_.token_for(who, who), body.dump());
    }

    // Opens a new session on every call, so it sees only what other sessions have committed. The
    // event callback below relies on that to tell a stored delivery from one still pending.
    std::vector<EmailDelivery> deliveries() {
        db::Session session(app_.engine(), db::TransactionMode::Read);
        return session.query<EmailDelivery>().order_by(&EmailDelivery::id).all();
    }

    TestApp app_;
};

TEST_F(ReportClosureEmail, EachEntryIntoClosedSendsOneMailBeforeItsEvent) {
    const TestSmtpServer server(SmtpMode::Plain);
    configure(server.port());
    // What the closure's event finds already stored.
    std::vector<std::size_t> deliveries_at_event;
    // The callback counts deliveries at the moment an event arrives. The vector is declared before
    // the recorder, so it outlives the callback that writes to it.
    EventRecorder events(app_.context().realtime,
                         [&](const Json&) { deliveries_at_event.push_back(deliveries().size()); });

    // Open to Closed is refused, so no event arrives and the callback adds no count.
    const http::Reply too_early = change("supervisor", {{"status", "Closed"}});
    EXPECT_EQ(too_early.status, 409);
    EXPECT_TRUE(events.events().empty());

    ASSERT_EQ(change("supervisor", {{"status", "Resolved"}}).status, 200);
    ASSERT_EQ(change("supervisor", {{"status", "Closed"}, {"review_note", "Done"}}).status, 200);
    auto records = deliveries();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].trigger_type, "Report closure");
    EXPECT_EQ(records[0].status, "Sent") << records[0].error;
    EXPECT_EQ(records[0].initiated_by, "supervisor");
    auto mails = server.messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].rcpt_tos, (std::vector<std::string>{"lead@x.org"}));
    // The second part of the message is the PDF attachment. The reference points into mails, which
    // has to stay alive while it is used.
    const Json& pdf_part = mails[0].parsed["parts"][1];
    EXPECT_EQ(pdf_part["filename"], std::string(kReport) + ".pdf");
    const std::string text = PdfFile(base64_decode(pdf_part["payload"])).text();
    EXPECT_NE(text.find(std::string("Operational Report ") + kReport), std::string::npos) << text;
    // The report in the mail already lists the move that triggered it, so the PDF has to be built
    // after the change is recorded.
    EXPECT_NE(text.find("Resolved → Closed"), std::string::npos) << text;

    // Closed again is no entry: nothing is sent.
    ASSERT_EQ(change("staff", {{"status", "Closed"}}).status, 200);
    EXPECT_EQ(deliveries().size(), 1u);

    // Reopened, resolved and closed through follow-ups: a second attempt.
    for (const char* status : {"Open", "Resolved", "Closed"})
        ASSERT_EQ(change("manager", {{"status", status}}, true).status, 201) << status;
    // The move to Closed through the follow-ups route counts as an entry just as a PATCH does, and
    // the delivery names the user who made it.
    records = deliveries();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].status, "Sent");
    EXPECT_EQ(records[1].initiated_by, "manager");
    EXPECT_EQ(server.messages().size(), 2u);

    // The third "report.updated" belongs to the repeated Closed: it sends no mail but is still
    // announced.
    EXPECT_EQ(events.types(),
              (std::vector<std::string>{"report.updated", "report.updated", "report.updated",
                                        "report.followup", "report.followup", "report.followup"}));
    // One count per event: Resolved 0, Closed 1, Closed again 1, then Open 1, Resolved 1 and
    // Closed 2. The 1 at the second place and the 2 at the last show the delivery was stored
    // before the closure's own event; sending mail after the event would give 0 and 1 there.
    EXPECT_EQ(deliveries_at_event, (std::vector<std::size_t>{0, 1, 1, 1, 1, 2}));
}

TEST_F(ReportClosureEmail, AFailedMailKeepsTheClosure) {
    const ClosedPort nothing_listens;
    // The settings are complete and enabled, so delivery is attempted and fails at the connection
    // rather than being skipped.
    configure(nothing_listens.port());
    ASSERT_EQ(change("supervisor", {{"status", "Resolved"}}).status, 200);
    const http::Reply closed = change("supervisor", {{"status", "Closed"}});
    ASSERT_EQ(closed.status, 200) << closed.body;
    EXPECT_EQ(Json::parse(closed.body)["status"], "Closed");
    // Read back from the database as well as from the reply, to show that a failed mail does not
    // undo the committed status.
    EXPECT_EQ(stored_report(app_, kReport).status, "Closed");
    const auto records = deliveries();
    ASSERT_EQ(records.size(), 1u);
    // The failure is kept as a delivery row with its error text, while the caller still gets 200.
    EXPECT_EQ(records[0].status, "Failed");
    EXPECT_FALSE(records[0].error.empty());
}

}  // namespace
}  // namespace teskar::test
