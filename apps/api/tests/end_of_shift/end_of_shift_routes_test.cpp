// The end-of-shift routes in process on SQLite and PostgreSQL with a set clock: preview,
// submission with its dispatcher rule, audit and optional e-mail, list filters, detail,
// review, e-mail on request and the PDF, and what refused requests leave behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "app/db/query.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/end_of_shift.hpp"
#include "app/models/roster.hpp"
#include "app/models/settings_tables.hpp"
#include "app/models/user_preference.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"
#include "support/document_reader.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace api;

// Request paths are appended to this prefix, so an empty path reaches the collection itself, for
// submitting and listing.
constexpr const char* kBase = "/api/v1/end-of-shift";
// The default window is eight hours in UTC. SetUp places its three orders at 09:00, 10:00 and
// 11:00, inside these bounds, so moving either bound can change the expected order counts.
constexpr const char* kStart = "2026-03-02T08:00:00Z";
constexpr const char* kEnd = "2026-03-02T16:00:00Z";

// Dereferences the parse result without checking it, so the text has to be a valid timestamp. Use
// it for literals in the tests, not for text taken from a reply.
DateTime at(const char* text) { return *parse_datetime(text); }

// Keeps the order in which the object yields its keys. The report's expected list is not
// alphabetical, so comparing with it checks the field order of the reply as well as the field
// names.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// Collects one string field per row, in row order, so a comparison checks sorting and filtering
// together. A row without the key, or with a value that is not a string, throws instead of being
// passed over.
std::vector<std::string> values_of(const Json& rows, const char* key) {
    std::vector<std::string> values;
    for (const Json& row : rows) values.push_back(row.at(key).get<std::string>());
    return values;
}

// Builds a request body from the default bounds, then lays the extra fields over it. A key in
// extra that is already present replaces the default, so a caller can also override a bound.
Json window(Json extra = Json::object()) {
    Json body{{"shift_start", kStart}, {"shift_end", kEnd}};
    body.update(extra);
    return body;
}

// Every test starts with the clock at 16:30 UTC, half an hour after the default shift ends.
// Timestamps such as created_at can therefore be compared exactly, and a test that needs distinct
// times has to move the clock itself.
class EndOfShiftRoutes : public SeededAppTest {
  protected:
    // The application reads its settings when it is made, in SetUp.
    EndOfShiftRoutes() : SeededAppTest(at("2026-03-02T16:30:00Z")) {
        ::unsetenv("TESKAR_SMTP_PASSWORD");
    }

    // The base SetUp must run first because it provides app_; if it leaves that empty, nothing is
    // seeded. The rows are chosen so that the filters give different answers: creator "dispatcher"
    // owns DSP-OWN and DSP-SOUTH, "eve" owns DSP-EVE, while Main Facility holds DSP-OWN and
    // DSP-EVE.
    void SetUp() override {
        SeededAppTest::SetUp();
        if (!app_) return;
        add_order("DSP-OWN", "2026-03-02T09:00:00Z", "dispatcher", "Main Facility");
        add_order("DSP-EVE", "2026-03-02T10:00:00Z", "eve", "Main Facility");
        add_order("DSP-SOUTH", "2026-03-02T11:00:00Z", "dispatcher", "South Yard");
        add_shift("SHF-MAIN", "Main Facility");
        add_shift("SHF-SOUTH", "South Yard");
    }

    // Opens a new session on the application's own engine. The helpers that write through it
    // commit before returning, so the next request sees their rows.
    db::Session session() { return db::Session(app_->engine()); }

    // All orders share the assignee "staff" and differ in creator, site and creation time. The
    // creator is what the dispatcher filter matches in these tests. The status is left to its
    // default, which the snapshot later shows as "New".
    void add_order(const char* id, const char* created, const char* creator, const char* site) {
        db::Session s = session();
        DispatchOrder order{.dispatch_id = id,
                            .created_at = at(created),
                            .site = site,
                            .title = "Alarm",
                            .assigned_to = "staff",
                            .created_by = creator};
        s.add(order);
        s.commit();
    }
    // Both shifts have the same person and the same hours, so only the site can separate them in a
    // roster snapshot.
    void add_shift(const char* id, const char* site) {
        db::Session s = session();
        Shift shift{.shift_id = id,
                    .start_at = at(kStart),
                    .end_at = at(kEnd),
                    .username = "staff",
                    .site = site};
        s.add(shift);
        s.commit();
    }
    // Rewrites the settings row with id 1, which must already exist because the lookup is
    // dereferenced unchecked. The defaults aim at port 1 on the local machine so that an enabled
    // delivery fails to connect rather than reaching a mail server. The recipient set here is the
    // one used when a request names none.
    void configure_email(bool enabled, bool send_on_submit, int port = 1) {
        db::Session s = session();
        EmailSettings row = *s.get<EmailSettings>(1);
        row.enabled = enabled;
        row.send_eos_on_submit = send_on_submit;
        row.smtp_host = "127.0.0.1";
        row.smtp_port = port;
        row.security = "None";
        row.sender_email = "ops@teskar.example";
        row.eos_recipients = Json::array({"desk@x.org"});
        s.update(row);
        s.commit();
    }

    std::string token(const std::string& user) { return app_->token_for(user); }
    // A null body is sent as an empty string, not as the JSON text "null". An empty object is
    // different: it is sent as "{}".
    http::Reply call(const std::string& user, const std::string& method, const std::string& path,
                     const Json& body = nullptr) {
        return app_->call(method, kBase + path, token(user), body.is_null() ? "" : body.dump());
    }
    // Uses EXPECT because ASSERT only works in functions that return void. A wrong status is
    // recorded with the reply body, and parsing still goes on, so the caller may see further
    // failures that follow from the first.
    Json expect(const http::Reply& reply, int status) {
        EXPECT_EQ(reply.status, status) << reply.body;
        return Json::parse(reply.body);
    }
    // Compares the whole body, so an additional key beside "detail" fails the check too.
    void expect_detail(const http::Reply& reply, int status, const std::string& detail) {
        EXPECT_EQ(reply.status, status) << reply.body;
        EXPECT_EQ(Json::parse(reply.body), Json({{"detail", detail}}));
    }
    // Submits the default window plus the extra fields and returns the stored report. Each call
    // adds a report and an audit row, so take counts() after it when the submission is only
    // preparation.
    Json submit(const std::string& user, Json extra = Json::object()) {
        return expect(call(user, "POST", "", window(std::move(extra))), 201);
    }

    // Reports, deliveries and audit rows: what a refused request must leave alone.
    std::vector<std::int64_t> counts() {
        db::Session s = session();
        // Tests rely on these positions: index 0 is reports, index 1 is deliveries and index 2 is
        // audit rows over all entities.
        return {s.query<EndOfShift>().count(), s.query<EndOfShiftEmailDelivery>().count(),
                s.query<AuditEvent>().count()};
    }
    // Sorted by id, so the oldest entry comes first. The detail route answers its audit list the
    // other way round, newest first, so the same event has different indexes in the two.
    std::vector<AuditEvent> audit_of(const std::string& id) {
        db::Session s = session();
        return s.query<AuditEvent>()
            .where(db::eq(&AuditEvent::entity_id, id))
            .order_by(&AuditEvent::id)
            .all();
    }
};

TEST_P(EndOfShiftRoutes, APreviewAnswersTheSnapshotOfAnyDispatcherAndStoresNothing) {
    const auto before = counts();
    const Json all = expect(call("dispatcher", "POST", "/preview", window()), 200);
    EXPECT_EQ(keys_of(all),
              (std::vector<std::string>{"metrics", "order_snapshot", "roster_snapshot"}));
    EXPECT_EQ(values_of(all["order_snapshot"], "dispatch_id"),
              (std::vector<std::string>{"DSP-OWN", "DSP-EVE", "DSP-SOUTH"}));
    EXPECT_EQ(all["metrics"]["order_count"], 3);
    EXPECT_EQ(all["order_snapshot"][0]["created_at"], "2026-03-02T09:00:00Z");

    // A dispatcher may preview somebody else's orders, although a submission would replace the
    // name with their own. "All sites" means no site filter. The roster ignores the dispatcher
    // filter, so both shifts stay while the orders shrink to the one created by eve.
    const Json eve = expect(call("dispatcher", "POST", "/preview",
                                 window({{"dispatcher", "eve"}, {"site_filter", "All sites"}})),
                            200);
    EXPECT_EQ(values_of(eve["order_snapshot"], "dispatch_id"), std::vector<std::string>{"DSP-EVE"});
    EXPECT_EQ(values_of(eve["roster_snapshot"], "shift_id"),
              (std::vector<std::string>{"SHF-MAIN", "SHF-SOUTH"}));
    EXPECT_EQ(counts(), before);
}

TEST_P(EndOfShiftRoutes, WindowErrorsAnswer422AndStoreNothing) {
    const auto before = counts();
    struct Case {
        const char* start;
        const char* end;
        const char* detail;
    };
    // Equal bounds are refused with the same message as reversed ones, so a shift must have a
    // positive length. The third case is one second longer than the seven days that are allowed.
    const std::vector<Case> cases = {
        {kStart, kStart, "Shift end must occur after shift start."},
        {kEnd, kStart, "Shift end must occur after shift start."},
        {"2026-03-01T00:00:00Z", "2026-03-08T00:00:01Z",
         "One end-of-shift record cannot cover more than seven days."},
        // Seven days and one second once the offset is applied.
        {"2026-03-01T00:00:00-05:00", "2026-03-08T05:00:01Z",
         "One end-of-shift record cannot cover more than seven days."},
    };
    for (const Case& c : cases) {
        // Both routes have to apply the same window rules with the same messages. The body asks
        // for e-mail as well, so the count at the end also shows that a refused submission left no
        // delivery row.
        for (const char* path : {"/preview", ""}) {
            SCOPED_TRACE(std::string(path) + " " + c.start + " " + c.end);
            expect_detail(
                call("supervisor", "POST", path,
                     {{"shift_start", c.start}, {"shift_end", c.end}, {"send_email", true}}),
                422, c.detail);
        }
    }
    // A missing or malformed field answers a list whose entries carry the location of the field,
    // unlike the window rules above, which answer a plain string.
    const Json refused = expect(call("supervisor", "POST", "", {{"shift_start", kStart}}), 422);
    EXPECT_EQ(refused["detail"][0]["loc"], Json::array({"body", "shift_end"}));
    const Json bad_address = expect(
        call("supervisor", "POST", "", window({{"email_recipients", {"not-an-address"}}})), 422);
    EXPECT_EQ(bad_address["detail"][0]["loc"][1], "email_recipients");
    EXPECT_EQ(counts(), before);
    // Exactly seven days is still accepted: 7 x 24 gives the 168 hours expected here. It is a
    // preview, so it stores nothing, and it comes after the count check only to complete the
    // boundary.
    EXPECT_EQ(expect(call("supervisor", "POST", "/preview",
                          {{"shift_start", "2026-03-01T00:00:00Z"},
                           {"shift_end", "2026-03-08T00:00:00Z"}}),
                     200)["metrics"]["shift_duration_hours"],
              168.0);
}

TEST_P(EndOfShiftRoutes, ADispatcherSubmitsUnderTheirOwnNameWhateverWasSent) {
    // Another person's name, the wildcard and an empty name are all replaced by the caller's own.
    // DSP-EVE must be missing from each snapshot, which shows that the replacement happens before
    // the orders are selected and not only in the stored field.
    for (const char* sent : {"eve", "All dispatchers", ""}) {
        SCOPED_TRACE(sent);
        const Json report = submit("dispatcher", {{"dispatcher", sent}});
        EXPECT_EQ(report["dispatcher"], "dispatcher");
        EXPECT_EQ(values_of(report["order_snapshot"], "dispatch_id"),
                  (std::vector<std::string>{"DSP-OWN", "DSP-SOUTH"}));
        EXPECT_EQ(values_of(report["roster_snapshot"], "shift_id"),
                  (std::vector<std::string>{"SHF-MAIN", "SHF-SOUTH"}));
    }
    // A supervisor's choice of dispatcher is kept, and both filters apply to the orders. The
    // roster follows the site alone: SHF-MAIN remains although it is staffed by "staff" and not by
    // eve.
    const Json named =
        submit("supervisor", {{"dispatcher", "eve"}, {"site_filter", "Main Facility"}});
    EXPECT_EQ(named["dispatcher"], "eve");
    EXPECT_EQ(named["site_filter"], "Main Facility");
    EXPECT_EQ(values_of(named["order_snapshot"], "dispatch_id"),
              std::vector<std::string>{"DSP-EVE"});
    EXPECT_EQ(values_of(named["roster_snapshot"], "shift_id"),
              std::vector<std::string>{"SHF-MAIN"});
    // The two wildcards are stored in opposite ways. An empty dispatcher becomes the text "All
    // dispatchers", while "All sites" becomes an empty string. The list filters match these stored
    // forms.
    for (const char* sent : {"", "All dispatchers"}) {
        const Json all = submit("manager", {{"dispatcher", sent}, {"site_filter", "All sites"}});
        EXPECT_EQ(all["dispatcher"], "All dispatchers");
        EXPECT_EQ(all["site_filter"], "");
        EXPECT_EQ(all["order_snapshot"].size(), 3u);
    }
}

TEST_P(EndOfShiftRoutes, ASubmissionStoresTheReportWithItsAuditRowAndNoDelivery) {
    // The narrative has outer spaces, a newline and markup so that trimming or escaping on the way
    // in would show. The recipient has capitals for the same reason, and it is stored even though
    // no e-mail is asked for.
    const Json report = submit("supervisor", {{"narrative", "  Quiet <b>night</b> & calm\n"},
                                              {"handoff_notes", "Keys at desk"},
                                              {"email_recipients", {"Lead@X.org"}}});
    EXPECT_EQ(keys_of(report),
              (std::vector<std::string>{
                  "shift_report_id", "shift_start",     "shift_end",        "dispatcher",
                  "submitted_by",    "site_filter",     "status",           "narrative",
                  "handoff_notes",   "staffing_issues", "follow_up_items",  "metrics",
                  "order_snapshot",  "roster_snapshot", "email_recipients", "email_status",
                  "email_error",     "reviewed_by",     "reviewed_at",      "review_notes",
                  "created_at",      "last_updated"}));
    const std::string id = report["shift_report_id"];
    EXPECT_TRUE(id.starts_with("EOS-20260302-")) << id;
    EXPECT_EQ(report["shift_start"], kStart);
    EXPECT_EQ(report["shift_end"], kEnd);
    EXPECT_EQ(report["submitted_by"], "supervisor");
    EXPECT_EQ(report["status"], "Submitted");
    EXPECT_EQ(report["narrative"], "  Quiet <b>night</b> & calm\n");
    EXPECT_EQ(report["email_recipients"], Json::array({"Lead@X.org"}));
    EXPECT_EQ(report["email_status"], "Not sent");
    EXPECT_EQ(report["email_error"], "");
    EXPECT_EQ(report["reviewed_by"], "");
    EXPECT_TRUE(report["reviewed_at"].is_null());
    EXPECT_EQ(report["created_at"], "2026-03-02T16:30:00Z");
    EXPECT_EQ(report["metrics"]["order_count"], 3);

    const auto trail = audit_of(id);
    ASSERT_EQ(trail.size(), 1u);
    EXPECT_EQ(trail[0].entity_type, "end-of-shift");
    EXPECT_EQ(trail[0].actor, "supervisor");
    EXPECT_EQ(trail[0].action, "End-of-shift report submitted");
    // The audit note writes times with a space and a numeric offset, unlike the "T" and "Z" of the
    // JSON fields.
    EXPECT_EQ(trail[0].note, "2026-03-02 08:00:00+00:00 through 2026-03-02 16:00:00+00:00");
    EXPECT_EQ(counts()[1], 0);

    // The snapshot is frozen: later changes to the orders do not reach the report.
    {
        // The block ends the session after its commit and before the next request, so the detail
        // route runs against the changed order. If the report read live orders, its first row
        // would now say "Cancelled".
        db::Session s = session();
        DispatchOrder order = *s.get<DispatchOrder>(std::string("DSP-OWN"));
        order.status = "Cancelled";
        s.update(order);
        s.commit();
    }
    const Json detail = expect(call("supervisor", "GET", "/" + id), 200);
    EXPECT_EQ(detail["report"]["order_snapshot"][0]["status"], "New");
    EXPECT_EQ(detail["report"]["order_snapshot"], report["order_snapshot"]);
}

// Another program may have left text that is not UTF-8 in a row the snapshot copies
// (only SQLite stores such text): the submission stores what the preview shows, the
// bad bytes replaced, instead of failing.
TEST_P(EndOfShiftRoutes, TextThatIsNotUtf8IsStoredAsThePreviewShowsIt) {
    if (GetParam() != Backend::Sqlite) GTEST_SKIP() << "PostgreSQL refuses such text";
    run_outside_transaction(app_->engine(),
                            "UPDATE dispatch_orders SET title = CAST(X'41FF42C3' AS TEXT) WHERE "
                            "dispatch_id = 'DSP-OWN'");
    // FF cannot occur in UTF-8, and C3 starts a two-byte character that the text ends without
    // completing. Each becomes one replacement character, while the letters around them survive.
    const Json preview = expect(call("supervisor", "POST", "/preview", window()), 200);
    EXPECT_EQ(preview["order_snapshot"][0]["title"], "A\uFFFDB\uFFFD");
    // Taken after the preview and before the submission, so the final check expects exactly one
    // more report.
    const auto before = counts();
    const Json report = submit("supervisor");
    EXPECT_EQ(report["order_snapshot"], preview["order_snapshot"]);
    const Json detail =
        expect(call("supervisor", "GET", "/" + report["shift_report_id"].get<std::string>()), 200);
    EXPECT_EQ(detail["report"]["order_snapshot"], preview["order_snapshot"]);
    EXPECT_EQ(counts()[0], before[0] + 1);
}

TEST_P(EndOfShiftRoutes, BoundsWithAnOffsetAreStoredInUtcAndAuditedAsSent) {
    struct Case {
        const char* start;
        const char* end;
        const char* stored_start;
        const char* note;
    };
    // The first start is 03:00 at five hours behind UTC, thus 08:00 UTC; the third is 09:30 less
    // 01:30, the same instant. A time without an offset is read as UTC but noted without one. The
    // note also drops the fraction .250 and writes +0130 with a colon.
    const std::vector<Case> cases = {
        {"2026-03-02T03:00:00-05:00", "2026-03-02T16:00:00Z", "2026-03-02T08:00:00Z",
         "2026-03-02 03:00:00-05:00 through 2026-03-02 16:00:00+00:00"},
        {"2026-03-02T08:00:00", "2026-03-02 16:00:00.250", "2026-03-02T08:00:00Z",
         "2026-03-02 08:00:00 through 2026-03-02 16:00:00"},
        {"2026-03-02T09:30:00+0130", "2026-03-02T16:00:00z", "2026-03-02T08:00:00Z",
         "2026-03-02 09:30:00+01:30 through 2026-03-02 16:00:00+00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const Json report = expect(
            call("manager", "POST", "", {{"shift_start", c.start}, {"shift_end", c.end}}), 201);
        EXPECT_EQ(report["shift_start"], c.stored_start);
        // Shows that the orders are selected by the converted instant. If the third case used its
        // local 09:30 as the start, DSP-OWN from 09:00 would fall out and the count would be 2.
        EXPECT_EQ(report["metrics"]["order_count"], 3);
        EXPECT_EQ(audit_of(report["shift_report_id"]).at(0).note, c.note);
    }
}

TEST_P(EndOfShiftRoutes, TheSendOnSubmitSwitchAndTheRequestDecideTheDelivery) {
    struct Case {
        std::string name;
        bool enabled, send_on_submit, send_email;
        std::string status;
        std::int64_t deliveries;
    };
    // Either the stored switch or the request is enough to trigger a delivery attempt, and the
    // enabled flag then decides how it ends. Without a trigger there is no row at all; with e-mail
    // disabled there is a row marked "Skipped"; with it enabled, the closed port gives "Failed".
    const std::vector<Case> cases = {
        {"neither", false, false, false, "Not sent", 0},
        {"neither, e-mail on", true, false, false, "Not sent", 0},
        {"switch on, e-mail off", false, true, false, "Skipped", 1},
        {"asked, e-mail off", false, false, true, "Skipped", 1},
        {"asked, closed port", true, false, true, "Failed", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are written before each submission and take effect at once, without making the
        // application again. Reports from earlier cases remain, which is why deliveries are read
        // through the new report's detail and not counted overall.
        configure_email(c.enabled, c.send_on_submit);
        const Json report = submit("supervisor", {{"send_email", c.send_email}});
        EXPECT_EQ(report["email_status"], c.status);
        const Json detail = expect(
            call("supervisor", "GET", "/" + report["shift_report_id"].get<std::string>()), 200);
        ASSERT_EQ(detail["email_deliveries"].size(), static_cast<std::size_t>(c.deliveries));
        if (c.deliveries) {
            const Json& delivery = detail["email_deliveries"][0];
            EXPECT_EQ(delivery["trigger_type"], "End-of-shift submission");
            EXPECT_EQ(delivery["initiated_by"], "supervisor");
            EXPECT_EQ(delivery["status"], c.status);
            // The report carries the outcome of the delivery, so both must hold the same error
            // text. The recipients come from the settings because this request names none.
            EXPECT_EQ(delivery["error"], report["email_error"]);
            EXPECT_EQ(delivery["recipients"], Json::array({"desk@x.org"}));
        }
    }
}

TEST_P(EndOfShiftRoutes, TheListFiltersNewestFirstAndKeepsDispatchersToTheirOwn) {
    // The three reports differ in dispatcher and site filter: "dispatcher" with no site, "eve"
    // with South Yard, and all dispatchers with no site. The clock moves between them so that
    // newest first has a single right answer.
    const std::string own = submit("dispatcher")["shift_report_id"];
    app_->clock().advance(std::chrono::minutes(1));
    const std::string eve = submit(
        "manager", {{"dispatcher", "eve"}, {"site_filter", "South Yard"}})["shift_report_id"];
    app_->clock().advance(std::chrono::minutes(1));
    const std::string all = submit("supervisor")["shift_report_id"];
    expect(call("manager", "PATCH", "/" + eve + "/review", {{"status", "Reviewed"}}), 200);

    struct Case {
        std::string user, query;
        std::vector<std::string> ids;
    };
    // An empty site parameter matches reports stored without a site; it does not switch the filter
    // off. "All dispatchers" likewise matches only the report stored under that text. A dispatcher
    // who asks for eve gets an empty list and not an error, and the limit 1000 is the highest
    // accepted.
    const std::vector<Case> cases = {
        {"manager", "", {all, eve, own}},
        {"manager", "?limit=2", {all, eve}},
        {"manager", "?status=Reviewed", {eve}},
        {"manager", "?status=Submitted", {all, own}},
        {"manager", "?site=South%20Yard", {eve}},
        {"manager", "?site=", {all, own}},
        {"manager", "?dispatcher=eve", {eve}},
        {"admin", "?dispatcher=All%20dispatchers", {all}},
        {"dispatcher", "", {own}},
        {"dispatcher", "?dispatcher=eve", {}},
        {"dispatcher", "?status=Submitted&limit=1000", {own}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user + c.query);
        const Json list = expect(app_->call("GET", kBase + c.query, token(c.user)), 200);
        EXPECT_EQ(values_of(list, "shift_report_id"), c.ids);
    }
    for (const char* limit : {"0", "1001", "x"}) {
        const Json refused = expect(
            app_->call("GET", kBase + std::string("?limit=") + limit, token("manager")), 422);
        EXPECT_EQ(refused["detail"][0]["loc"], Json::array({"query", "limit"}));
    }
}

TEST_P(EndOfShiftRoutes, DispatchersReachOnlyReportsThatNameThem) {
    const std::string own = submit("dispatcher")["shift_report_id"];
    // This report covers all dispatchers, so its snapshot includes orders created by "dispatcher".
    // Access still goes by the name on the report, and the requests below are refused.
    const std::string other = submit("supervisor")["shift_report_id"];
    const auto before = counts();
    for (const std::string& path : {"/" + other, "/" + other + "/export/pdf"})
        expect_detail(call("dispatcher", "GET", path), 403,
                      "End-of-shift report outside dispatcher scope");
    expect_detail(call("dispatcher", "POST", "/" + other + "/email"), 403,
                  "End-of-shift report outside dispatcher scope");
    // Tried on the dispatcher's own report, so the refusal can only come from the role and not
    // from the scope rule.
    expect_detail(call("dispatcher", "PATCH", "/" + own + "/review", {{"status", "Reviewed"}}), 403,
                  "Insufficient role");
    // An unknown id answers 404 to a dispatcher as well, not the 403 for a report outside their
    // scope.
    for (const char* user : {"dispatcher", "manager"}) {
        for (const char* path : {"/EOS-MISSING", "/EOS-MISSING/export/pdf"})
            expect_detail(call(user, "GET", path), 404, "End-of-shift report not found");
        expect_detail(call(user, "POST", "/EOS-MISSING/email"), 404,
                      "End-of-shift report not found");
    }
    expect_detail(call("manager", "PATCH", "/EOS-MISSING/review", {{"status", "Reviewed"}}), 404,
                  "End-of-shift report not found");
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(expect(call("dispatcher", "GET", "/" + own), 200)["report"]["shift_report_id"], own);
}

TEST_P(EndOfShiftRoutes, AReviewSetsAnyOfTheThreeStatusesAndIsAudited) {
    const std::string id = submit("dispatcher")["shift_report_id"];
    const auto before = counts();
    // The status must match in letter case, and it is required even when notes are sent. The
    // report still has its first status afterwards, which the old value in the audit trail below
    // confirms.
    for (const Json& body : {Json{{"status", "Closed"}}, Json{{"status", "reviewed"}},
                             Json{{"review_notes", "no status"}}}) {
        const Json refused = expect(call("manager", "PATCH", "/" + id + "/review", body), 422);
        EXPECT_EQ(refused["detail"][0]["loc"], Json::array({"body", "status"}));
    }
    EXPECT_EQ(counts(), before);

    // Moved on from 16:30 so that reviewed_at cannot be mistaken for the creation time.
    app_->clock().set(at("2026-03-02T17:00:00Z"));
    const Json reviewed = expect(call("manager", "PATCH", "/" + id + "/review",
                                      {{"status", "Returned"}, {"review_notes", "Add the keys"}}),
                                 200);
    EXPECT_EQ(keys_of(reviewed), (std::vector<std::string>{"report", "audit", "email_deliveries"}));
    EXPECT_EQ(reviewed["report"]["status"], "Returned");
    EXPECT_EQ(reviewed["report"]["review_notes"], "Add the keys");
    EXPECT_EQ(reviewed["report"]["reviewed_by"], "manager");
    EXPECT_EQ(reviewed["report"]["reviewed_at"], "2026-03-02T17:00:00Z");
    EXPECT_EQ(reviewed["audit"][0]["action"], "End-of-shift marked Returned");
    EXPECT_EQ(reviewed["audit"][1]["action"], "End-of-shift report submitted");

    app_->clock().set(at("2026-03-02T17:05:00Z"));
    // Going back to "Submitted" is itself a review: it records the new reviewer and time. Because
    // no notes are sent, the earlier "Add the keys" is cleared rather than kept.
    const Json back =
        expect(call("supervisor", "PATCH", "/" + id + "/review", {{"status", "Submitted"}}), 200);
    EXPECT_EQ(back["report"]["status"], "Submitted");
    EXPECT_EQ(back["report"]["review_notes"], "");
    EXPECT_EQ(back["report"]["reviewed_by"], "supervisor");
    EXPECT_EQ(back["report"]["reviewed_at"], "2026-03-02T17:05:00Z");
    EXPECT_EQ(back["report"]["narrative"], "");

    // Entry 0 is the submission, so the reviews are at 1 and 2. Each old value must equal the
    // status set by the step before, here Submitted to Returned and then back.
    const auto trail = audit_of(id);
    ASSERT_EQ(trail.size(), 3u);
    EXPECT_EQ(trail[1].action, "End-of-shift marked Returned");
    EXPECT_EQ(trail[1].field, "");
    EXPECT_EQ(trail[1].old_value, "Submitted");
    EXPECT_EQ(trail[1].new_value, "Returned");
    EXPECT_EQ(trail[1].note, "Add the keys");
    EXPECT_EQ(trail[2].action, "End-of-shift marked Submitted");
    EXPECT_EQ(trail[2].old_value, "Returned");
    EXPECT_EQ(trail[2].actor, "supervisor");
}

TEST_P(EndOfShiftRoutes, AnEmailOnRequestIsRecordedAuditedAndNeverFailsTheRoute) {
    const std::string id = submit("dispatcher")["shift_report_id"];
    // With e-mail disabled the request still answers 200 and leaves a delivery row and an audit
    // row, so the outcome has to be read from the report and not from the status code. The row
    // names the PDF attachment even though nothing was sent.
    configure_email(false, false);
    const Json skipped = expect(call("dispatcher", "POST", "/" + id + "/email"), 200);
    EXPECT_EQ(skipped["report"]["email_status"], "Skipped");
    EXPECT_EQ(skipped["report"]["email_error"], "Automatic SMTP delivery is disabled.");
    ASSERT_EQ(skipped["email_deliveries"].size(), 1u);
    const Json& delivery = skipped["email_deliveries"][0];
    EXPECT_EQ(keys_of(delivery),
              (std::vector<std::string>{"id", "shift_report_id", "created_at", "trigger_type",
                                        "initiated_by", "recipients", "subject", "status", "error",
                                        "attachment_names"}));
    EXPECT_EQ(delivery["trigger_type"], "Manual end-of-shift delivery");
    EXPECT_EQ(delivery["attachment_names"], Json::array({id + ".pdf"}));
    EXPECT_EQ(skipped["audit"][0]["action"], "End-of-shift email requested");
    EXPECT_EQ(skipped["audit"][0]["new_value"], "Skipped");
    EXPECT_EQ(skipped["audit"][0]["note"], "Automatic SMTP delivery is disabled.");

    configure_email(true, false);  // nothing listens on port 1
    // Gives the second attempt a later time than the first, so that the newest-first order of
    // deliveries is well defined.
    app_->clock().advance(std::chrono::minutes(1));
    const Json failed = expect(call("manager", "POST", "/" + id + "/email"), 200);
    EXPECT_EQ(failed["report"]["email_status"], "Failed");
    ASSERT_EQ(failed["email_deliveries"].size(), 2u);
    EXPECT_EQ(failed["email_deliveries"][0]["status"], "Failed");
    EXPECT_EQ(failed["email_deliveries"][0]["initiated_by"], "manager");
    EXPECT_EQ(failed["email_deliveries"][1]["status"], "Skipped");
    EXPECT_EQ(failed["audit"][0]["new_value"], "Failed");
    // Compared with the report's own error and not with fixed text, since the wording of a failed
    // connection is not what this test pins down.
    EXPECT_EQ(failed["audit"][0]["note"], failed["report"]["email_error"]);
}

TEST_P(EndOfShiftRoutes, ThePdfIsDrawnInTheCallersZone) {
    const std::string id = submit("dispatcher", {{"narrative", "<b>x</b> & y"}})["shift_report_id"];
    {
        db::Session s = session();
        // The preference row must already exist for this user, as the lookup is dereferenced
        // unchecked. Only the manager's zone is changed; the dispatcher keeps whatever applies by
        // default.
        UserPreference preference = *s.get<UserPreference>(std::string("manager"));
        preference.timezone = "Europe/Berlin";
        s.update(preference);
        s.commit();
    }
    // The shift starts at 08:00 UTC. Early March is still winter time in both zones, so Berlin is
    // one hour ahead, 09:00 CET, and the dispatcher's default zone is five hours behind, 03:00
    // EST.
    const struct {
        const char* user;
        const char* start;
    } cases[] = {{"manager", "2026-03-02 09:00 CET"}, {"dispatcher", "2026-03-02 03:00 EST"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        const http::Reply reply = call(c.user, "GET", "/" + id + "/export/pdf");
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.content_type, "application/pdf");
        EXPECT_EQ(
            reply.headers,
            (http::HeaderList{{"Content-Disposition", "attachment; filename=" + id + ".pdf"}}));
        const PdfFile pdf(reply.body);
        const std::string text = flat(pdf.text());
        EXPECT_NE(text.find(std::string("Shift start ") + c.start), std::string::npos) << text;
        // The tags must appear as literal characters in the drawn text, neither interpreted as
        // formatting nor dropped.
        EXPECT_NE(text.find("<b>x</b> & y"), std::string::npos);
    }
}

// A review and an e-mail request at the same time each keep what the other wrote.
TEST_P(EndOfShiftRoutes, ReviewsAndEmailRequestsAtOnceLoseNothing) {
    const std::string id = submit("supervisor")["shift_report_id"];
    configure_email(false, false);
    // Must stay even. The reviewer sends "Returned" on odd rounds, so with six rounds the last
    // one, i = 5, leaves the status that is checked below; an odd number would end on "Reviewed".
    constexpr int kRounds = 6;
    // Each thread waits for a reply before sending its next request, so the order within a thread
    // is fixed and only the interleaving of the two varies. That is why the final status can be
    // predicted.
    std::thread reviewer([&] {
        for (int i = 0; i < kRounds; ++i)
            expect(call("manager", "PATCH", "/" + id + "/review",
                        {{"status", i % 2 ? "Returned" : "Reviewed"}, {"review_notes", "round"}}),
                   200);
    });
    std::thread mailer([&] {
        for (int i = 0; i < kRounds; ++i)
            expect(call("supervisor", "POST", "/" + id + "/email"), 200);
    });
    // Both threads use local variables by reference and must finish before the result is read.
    // Afterwards the review fields and the e-mail status must both be present; a route that wrote
    // back a stale copy of the whole row could undo the other's change.
    reviewer.join();
    mailer.join();
    const Json detail = expect(call("manager", "GET", "/" + id), 200);
    EXPECT_EQ(detail["report"]["status"], "Returned");
    EXPECT_EQ(detail["report"]["review_notes"], "round");
    EXPECT_EQ(detail["report"]["email_status"], "Skipped");
    EXPECT_EQ(detail["email_deliveries"].size(), static_cast<std::size_t>(kRounds));
    // Six reviews, six e-mail requests and the first submission make 2 x 6 + 1 = 13 audit rows.
    EXPECT_EQ(detail["audit"].size(), static_cast<std::size_t>(2 * kRounds + 1));
}

// Parameterised tests run only once their suite is instantiated, so without this line none of the
// tests above would execute.
TESKAR_ON_BOTH_BACKENDS(Backends, EndOfShiftRoutes);

}  // namespace
}  // namespace teskar::test
