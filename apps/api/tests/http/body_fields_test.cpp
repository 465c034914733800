// Every field of the report, dispatch, post and end-of-shift create and update bodies
// lands under its own name, on SQLite and PostgreSQL. Each body gives every field a value
// no other field has, so a field read into the wrong place, or dropped, shows in the
// answer or in the audit trail the change wrote.
#include <gtest/gtest.h>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/site.hpp"
#include "support/backend_fixtures.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using api::Json;

// One route call and the fields its answer must carry, with the values sent.
struct FieldCase {
    std::string label;
    std::string method;
    std::string path;  // "{id}" stands for the id the case before it answered
    std::string user;
    Json body;
    int status;
    // Only these keys are compared, so an answer may carry more than the case lists. A field that
    // comes back changed by design, such as a time turned to UTC, needs its own value here instead
    // of the one sent.
    Json expected;  // answer key -> value
};

// GoogleTest builds a new fixture for each test and parameter, so the records of one test never
// reach another through app_. Inside a test the cases of run() do build on each other, through the
// id that it carries forward.
class BodyFields : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        TESKAR_REQUIRE_BACKEND(GetParam());
        app_.emplace(GetParam());
        app_->seed();
        // The fixed time lies after every occurred_at and shift time the tests send and before
        // every due_date, so the bodies do not age with the real date.
        app_->clock().set(api::parse_datetime("2026-03-02 12:00:00").value());
        api::db::Session session(app_->engine());
        // The tests move records from Harbour to Main Facility, so that a change of site shows.
        // Only Harbour is added here.
        api::Site harbour{.name = "Harbour", .active = true};
        session.add(harbour);
        // The routes and trail() work in sessions of their own, which see the site only once it is
        // committed.
        session.commit();
    }

    // Sends the body as JSON under /api/v1 with a token for the user. A wrong status is recorded
    // without ending the test, and the answer is parsed whatever the status, so a reply that is
    // not JSON throws here.
    Json call(const std::string& method, const std::string& path, const std::string& user,
              const Json& body, int status) {
        const auto reply =
            app_->call(method, "/api/v1" + path, app_->token_for(user, user), body.dump());
        EXPECT_EQ(reply.status, status) << method << " " << path << ": " << reply.body;
        return Json::parse(reply.body);
    }

    // Runs the cases in order; returns the answers.
    std::vector<Json> run(const std::vector<FieldCase>& cases, const std::string& id_key) {
        std::vector<Json> answers;
        // Empty until an answer carries id_key, so the first case of a list must not use "{id}" in
        // its path.
        std::string id;
        for (const FieldCase& c : cases) {
            SCOPED_TRACE(c.label);
            std::string path = c.path;
            // Replaces the first "{id}" only; 4 is the length of that marker.
            // "/reports/{id}/follow-ups" becomes "/reports/", the id, then "/follow-ups".
            if (const auto at = path.find("{id}"); at != std::string::npos) path.replace(at, 4, id);
            const Json answer = call(c.method, path, c.user, c.body, c.status);
            // Goes through the expected keys, not those of the answer. A key the answer lacks
            // reads as null, which differs from any value sent and so fails under its own name.
            for (const auto& [key, value] : c.expected.items()) {
                EXPECT_EQ(answer.value(key, Json()), value) << key << " in " << answer.dump();
            }
            // An answer without id_key leaves the earlier id in place, so several cases in a row
            // can act on the same record.
            if (answer.contains(id_key)) id = answer.at(id_key).get<std::string>();
            answers.push_back(answer);
        }
        return answers;
    }

    // The audit rows of one record with this action, as "field: old -> new | note".
    std::vector<std::string> trail(const std::string& entity, const std::string& id,
                                   const std::string& action) {
        api::db::Session session(app_->engine(), api::db::TransactionMode::Read);
        std::vector<std::string> rows;
        // Ordered by id, because the report test takes the first and last rows as the first and
        // last fields.
        for (const api::AuditEvent& event :
             session.query<api::AuditEvent>()
                 .where(api::db::eq(&api::AuditEvent::entity_id, id))
                 .where(api::db::eq(&api::AuditEvent::entity_type, entity))
                 .where(api::db::eq(&api::AuditEvent::action, action))
                 .order_by(&api::AuditEvent::id)
                 .all())
            rows.push_back(event.field + ": " + event.old_value + " -> " + event.new_value + " | " +
                           event.note);
        return rows;
    }

    std::optional<TestApp> app_;
};

TEST_P(BodyFields, ReportCreateUpdateAndFollowUpKeepEachField) {
    // This body doubles as its own expected answer: occurred_at is already in UTC and due_date has
    // no offset, so both come back as the text sent.
    const Json created{{"site", "Harbour"},
                       {"location_area", "Dock 4"},
                       {"category", "Safety"},
                       {"subcategory", "Slip"},
                       {"sop", "SOP-12"},
                       {"risk", 4.0},
                       {"comments", "Wet floor near the crane"},
                       {"actions_taken", "Cones placed"},
                       {"people_involved", "Two dock hands"},
                       {"notifications", "Harbour master told"},
                       {"external_reference", "HM-881"},
                       {"follow_up_required", true},
                       {"assigned_to", "supervisor"},
                       {"due_date", "2026-03-09T10:00:00"},
                       {"email_recipients", {"dock@example.com"}},
                       {"occurred_at", "2026-03-02T09:15:00Z"}};
    // Every field shared with the create body gets a different value, so an update that left the
    // old one in place would fail.
    const Json updated{{"status", "Under Review"},
                       {"assigned_to", "manager"},
                       {"actions_taken", "Floor dried"},
                       {"follow_up_required", false},
                       {"due_date", "2026-03-11T16:30:00"},
                       {"site", "Main Facility"},
                       {"location_area", "Lobby"},
                       {"category", "Property"},
                       {"subcategory", "Leak"},
                       {"sop", "SOP-40"},
                       {"risk", 2.0},
                       {"comments", "Pipe leak behind the desk"},
                       {"people_involved", "Receptionist"},
                       {"notifications", "Facilities told"},
                       {"external_reference", "FM-102"},
                       {"email_recipients", {"lobby@example.com", "fm@example.com"}},
                       {"occurred_at", "2026-03-02T09:45:00+01:00"},
                       {"review_note", "Checked on the morning round"}};
    // In the answer, status comes back as status_to beside status_from, and assigned_to beside
    // assigned_from. The "from" values are what the update left, Under Review and manager, so this
    // case must run after it.
    const Json follow_up{{"note", "Plumber booked"},
                         {"action_taken", "Valve closed"},
                         {"status", "Monitoring"},
                         {"assigned_to", "supervisor"},
                         {"due_date", "2026-03-12T08:00:00"},
                         {"follow_up_required", true}};
    Json expected_update = updated;
    // The note is not expected in the answer; it is looked for in the audit rows instead.
    expected_update.erase("review_note");
    // The answer gives the time in UTC: 09:45 at +01:00 is 08:45Z.
    expected_update["occurred_at"] = "2026-03-02T08:45:00Z";
    const auto answers = run(
        {
            {"create", "POST", "/reports", "manager", created, 201, created},
            {"update", "PATCH", "/reports/{id}", "manager", updated, 200, expected_update},
            {"follow-up",
             "POST",
             "/reports/{id}/follow-ups",
             "manager",
             follow_up,
             201,
             {{"note", "Plumber booked"},
              {"action_taken", "Valve closed"},
              {"status_from", "Under Review"},
              {"status_to", "Monitoring"},
              {"assigned_from", "manager"},
              {"assigned_to", "supervisor"},
              {"due_date", "2026-03-12T08:00:00"},
              {"follow_up_required", true}}},
        },
        "report_id");
    ASSERT_EQ(answers.size(), 3u);
    const std::string id = answers[0].at("report_id");
    // One row per field in the record's order; a date-time keeps the offset it was sent with.
    const auto review = trail("report", id, "Report updated");
    // The update body has 18 keys, and review_note becomes the note of the rows instead of a row,
    // which leaves 17. ASSERT, because front() and back() need a vector that is not empty.
    ASSERT_EQ(review.size(), 17u);
    // Open was never sent: it is the status the report had from its creation.
    EXPECT_EQ(review.front(), "status: Open -> Under Review | Checked on the morning round");
    EXPECT_EQ(review.back(),
              "occurred_at: 2026-03-02 09:15:00 -> 2026-03-02 09:45:00+01:00 | Checked on the "
              "morning round");
}

TEST_P(BodyFields, DispatchCreateAndUpdateKeepEachField) {
    // Creates a report with just a site and comments and returns its id, for a dispatch to link
    // to.
    const auto report = [&](const char* site) {
        return call("POST", "/reports", "manager", {{"site", site}, {"comments", "Linked"}}, 201)
            .at("report_id")
            .get<std::string>();
    };
    const std::string first_report = report("Harbour");
    // A second report, so that the update changes the link too.
    const std::string second_report = report("Main Facility");
    const Json created{{"priority", "Urgent"},
                       {"site", "Harbour"},
                       {"location_area", "Gate B"},
                       {"title", "Fence breach"},
                       {"instructions", "Walk the fence line"},
                       {"assigned_to", "staff"},
                       {"linked_report_id", first_report},
                       {"email_recipients", {"gate@example.com"}},
                       {"assignment_override_reason", "Nearest officer"}};
    // The blanks around the override reason are deliberate: this body is also the expected answer,
    // so they must come back untrimmed.
    const Json updated{{"status", "Acknowledged"},
                       {"assigned_to", "supervisor"},
                       {"priority", "Emergency"},
                       {"site", "Main Facility"},
                       {"location_area", "Loading bay"},
                       {"title", "Forced door"},
                       {"instructions", "Hold the bay"},
                       {"response_note", "On my way"},
                       {"linked_report_id", second_report},
                       {"email_recipients", {"bay@example.com", "ops@example.com"}},
                       {"assignment_override_reason", " Only one free "}};
    // The answers are not needed afterwards, since run() itself compares every field.
    run({{"create", "POST", "/dispatch", "dispatcher", created, 201, created},
         {"update", "PATCH", "/dispatch/{id}", "dispatcher", updated, 200, updated}},
        "dispatch_id");
}

TEST_P(BodyFields, PostCreateAndUpdateKeepEachField) {
    const Json created{
        {"site", "Harbour"},     {"post_name", "Pier Gate"}, {"description", "Watch the pier"},
        {"minimum_staff", 3},    {"critical_post", true},    {"default_start", "07:30"},
        {"default_end", "19:30"}};
    const Json updated{{"site", "Main Facility"},       {"post_name", "Back Door"},
                       {"description", "Check badges"}, {"minimum_staff", 2},
                       {"critical_post", false},        {"default_start", "06:15"},
                       {"default_end", "18:45"},        {"active", false}};
    const auto answers = run({{"create", "POST", "/posts", "manager", created, 201, created},
                              {"update", "PATCH", "/posts/{id}", "manager", updated, 200, updated}},
                             "post_id");
    ASSERT_EQ(answers.size(), 2u);
    const auto audit = trail("post", answers[0].at("post_id"), "Post updated");
    // A post update writes one row for the whole change, where a report update writes one for each
    // field.
    ASSERT_EQ(audit.size(), 1u);
    // Looks for one field and its new value inside the row's text; the other fields are checked
    // through the answer alone.
    EXPECT_NE(audit[0].find("'default_end': '18:45'"), std::string::npos) << audit[0];
}

TEST_P(BodyFields, EndOfShiftSubmissionKeepsEachField) {
    const Json sent{{"shift_start", "2026-03-02T06:00:00+01:00"},
                    {"shift_end", "2026-03-02T11:30:00+01:00"},
                    {"dispatcher", "dispatcher"},
                    {"site_filter", "Harbour"},
                    {"narrative", "Quiet night"},
                    {"handoff_notes", "Gate B sticks"},
                    {"staffing_issues", "One call-off"},
                    {"follow_up_items", "Order a new latch"},
                    {"email_recipients", {"night@example.com"}}};
    // The shift times are taken out because they come back in UTC, not as sent, and are compared
    // separately below.
    Json expected = sent;
    expected.erase("shift_start");
    expected.erase("shift_end");
    // The manager submits while the body names the dispatcher, so an answer that took the
    // signed-in user for that field would fail.
    const auto answers = run({{"submit", "POST", "/end-of-shift", "manager", sent, 201, expected}},
                             "shift_report_id");
    ASSERT_EQ(answers.size(), 1u);
    // One hour is taken off for the +01:00 offset: 06:00 becomes 05:00Z, and the end at 11:30
    // becomes 10:30Z.
    EXPECT_EQ(answers[0].at("shift_start"), "2026-03-02T05:00:00Z");
    EXPECT_EQ(answers[0].at("shift_end"), "2026-03-02T10:30:00Z");
    // Field, old and new value are empty in this row, so only the separators of trail() come
    // before the note, which keeps the offsets sent. Comparing whole vectors also proves that
    // there is exactly one row.
    EXPECT_EQ(
        trail("end-of-shift", answers[0].at("shift_report_id"), "End-of-shift report submitted"),
        std::vector<std::string>{
            ":  ->  | 2026-03-02 06:00:00+01:00 through 2026-03-02 11:30:00+01:00"});
}

// TEST_P bodies run only for the parameters their suite is instantiated with, so the four tests
// above depend on this line.
TESKAR_ON_BOTH_BACKENDS(Backends, BodyFields);

}  // namespace
}  // namespace teskar::test
