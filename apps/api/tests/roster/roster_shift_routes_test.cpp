// The shift routes in process on SQLite and PostgreSQL: who may read and act on which
// shift, the list's filters, the detail with its trail, command edits of the sent
// fields, the roster settings, and the events a change sends after its commit.
#include <gtest/gtest.h>

#include "app/db/query.hpp"
#include "app/db/row_json.hpp"
#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/roster.hpp"
#include "app/models/settings_tables.hpp"
#include "support/backend_fixtures.hpp"
#include "support/recording_socket.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace api;

// No check is made before the dereference, so the text must be one that parses.
DateTime at(const char* text) { return *parse_datetime(text); }

// Every test starts at 07:00 with two Scheduled shifts, one of staff and one of the supervisor, at
// the same post from 08:00 to 16:00. They are made through the route, so each already has one
// audit row.
class RosterShiftRoutes : public SeededAppTest {
  protected:
    void SetUp() override {
        SeededAppTest::SetUp();
        if (!app_) return;
        app_->clock().set(at("2026-03-02 07:00:00"));
        // Each role name is also the user name of its account, so "staff" serves both as the key
        // here and as the officer in a shift.
        for (const char* role : {"staff", "client", "dispatcher", "manager", "supervisor"})
            tokens_[role] = app_->token_for(role, role);
        // Needs the dispatcher's token from the loop above, because schedule() goes through the
        // route.
        own_ = schedule("staff", "2026-03-02T08:00:00Z", "2026-03-02T16:00:00Z");
        other_ = schedule("supervisor", "2026-03-02T08:00:00Z", "2026-03-02T16:00:00Z");
        // Joined after the two shifts are scheduled, so their events are not recorded and each
        // test begins with an empty socket.
        socket_ = RecordingSocket::joined(app_->context().realtime);
    }

    // A null body is sent as no body at all, while Json::object() is sent as "{}"; the tests rely
    // on that difference. A role without a token in SetUp makes at() throw.
    http::Reply send(const std::string& role, const std::string& method, const std::string& path,
                     const Json& body = nullptr) {
        return app_->call(method, "/api/v1" + path, tokens_.at(role),
                          body.is_null() ? "" : body.dump());
    }
    // Checks the status and parses the answer. A mismatch is reported with the request but does
    // not end the test.
    Json answer(const std::string& role, const std::string& method, const std::string& path,
                const Json& body = nullptr, int status = 200) {
        const auto reply = send(role, method, path, body);
        EXPECT_EQ(reply.status, status) << method << " " << path << ": " << reply.body;
        return reply.body.empty() ? Json() : Json::parse(reply.body);
    }
    // Schedules as the dispatcher and returns the new shift's id. Once the socket has joined, this
    // leaves an event on it that the test has to take.
    std::string schedule(const std::string& username, const char* start, const char* end) {
        return answer("dispatcher", "POST", "/roster",
                      {{"start_at", start},
                       {"end_at", end},
                       {"username", username},
                       {"site", "Main Facility"},
                       {"post_id", "POST-DEMO-MAIN"}},
                      201)["shift_id"];
    }
    // Every shift, officer status and audit row, to show that a refusal changed nothing.
    std::string snapshot() {
        db::Session session(app_->engine());
        // The fixed order makes two snapshots comparable as text. Without it, equal data could be
        // dumped in a different order.
        Json all = db::rows_to_json(session.query<Shift>().order_by(&Shift::shift_id).all());
        for (const auto& row :
             session.query<OfficerStatus>().order_by(&OfficerStatus::username).all())
            all.push_back(db::row_to_json(row));
        // Audit rows enter as a number only: one more row is enough to make the snapshots differ.
        all.push_back(session.query<AuditEvent>().count());
        return all.dump();
    }
    // Sends a request that must fail and checks that it changed no row in the snapshot and sent no
    // event. Events of earlier successful changes have to be taken before the call, or the last
    // check fails because of them. An empty detail skips the message check, as for body validation
    // errors, where only the status is compared.
    void expect_refused(const std::string& role, const std::string& method, const std::string& path,
                        const Json& body, int status, const std::string& detail) {
        SCOPED_TRACE(role + " " + method + " " + path + " " + body.dump());
        const std::string before = snapshot();
        const auto reply = send(role, method, path, body);
        EXPECT_EQ(reply.status, status) << reply.body;
        if (!detail.empty()) {
            EXPECT_EQ(Json::parse(reply.body)["detail"], detail);
        }
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(socket_->take().empty());
    }
    // Counts the trail of one shift, so a test can show that a repeated action adds nothing to it.
    std::size_t audit_rows(const std::string& shift_id) {
        db::Session session(app_->engine());
        return session.query<AuditEvent>().where(db::eq(&AuditEvent::entity_id, shift_id)).count();
    }
    Json updated(const std::string& shift_id, const std::string& status) {
        return {{"type", "roster.updated"}, {"entity_id", shift_id}, {"status", status}};
    }

    std::map<std::string, std::string> tokens_;
    std::string own_;    // staff's shift
    std::string other_;  // the supervisor's shift
    std::shared_ptr<RecordingSocket> socket_;
};

TEST_P(RosterShiftRoutes, StaffReadAndActOnTheirOwnShiftsOnly) {
    // Check-out and call-off get a valid body, so that the refusal comes from the scope and not
    // from a missing body.
    const Json note{{"note", "Stuck in traffic"}};
    for (const auto& [method, path, body] :
         std::vector<std::tuple<std::string, std::string, Json>>{{"GET", "", nullptr},
                                                                 {"POST", "/confirm", nullptr},
                                                                 {"POST", "/check-in", nullptr},
                                                                 {"POST", "/check-out", note},
                                                                 {"POST", "/call-off", note}}) {
        // Reading is covered along with the four actions: the shift is the supervisor's, so even
        // GET is refused.
        expect_refused("staff", method, "/roster/" + other_ + path, body, 403,
                       "Shift outside officer scope");
        // A missing shift is 404 first.
        expect_refused("staff", method, "/roster/SHF-NONE" + path, body, 404, "Shift not found");
    }
    // Another officer's name in the list is ignored for staff.
    const Json listed = answer("staff", "GET", "/roster?username=supervisor");
    // The one shift listed is staff's own, although the supervisor was asked for. The supervisor's
    // own request shows that the filter does work for other roles.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["shift_id"], own_);
    EXPECT_EQ(answer("supervisor", "GET", "/roster?username=supervisor").size(), 1u);
    EXPECT_EQ(answer("staff", "GET", "/roster/" + own_)["shift"]["shift_id"], own_);
    EXPECT_EQ(answer("staff", "POST", "/roster/" + own_ + "/confirm")["status"], "Confirmed");
}

TEST_P(RosterShiftRoutes, ClientsReadEveryShiftButChangeNone) {
    // Both shifts are listed although neither belongs to the client.
    EXPECT_EQ(answer("client", "GET", "/roster").size(), 2u);
    EXPECT_EQ(answer("client", "GET", "/roster/" + other_)["shift"]["username"], "supervisor");
    for (const auto& [path, body] :
         std::vector<std::pair<std::string, Json>>{{"/confirm", nullptr},
                                                   {"/check-in", nullptr},
                                                   {"/check-out", Json::object()},
                                                   {"/call-off", Json{{"note", "Sick"}}}}) {
        // The bodies are acceptable ones, even the empty object for check-out, so the role alone
        // causes the refusal.
        expect_refused("client", "POST", "/roster/" + other_ + path, body, 403,
                       "Insufficient role");
        // The shift is looked up before the role is checked, so a missing one is 404 even for a
        // role that could not act on it.
        expect_refused("client", "POST", "/roster/SHF-NONE" + path, body, 404, "Shift not found");
    }
}

TEST_P(RosterShiftRoutes, CheckoutOverrideIsForCommandUsersBeforeAnyDispatchCheck) {
    // Both officers have to be on duty first, since check-out starts from Checked In. It is 07:00,
    // so they check in an hour early.
    answer("staff", "POST", "/roster/" + own_ + "/check-in");
    answer("supervisor", "POST", "/roster/" + other_ + "/check-in");
    {
        // The orders are stored directly, which sends nothing through the roster routes.
        db::Session session(app_->engine());
        for (const char* officer : {"staff", "supervisor"}) {
            // "En Route" counts as an active dispatch. The officer's name in the id lets the 409
            // message below be written out in full.
            DispatchOrder order{.dispatch_id = std::string("DSP-20260302-") + officer,
                                .created_at = at("2026-03-02 06:30:00"),
                                .site = "Main Facility",
                                .title = "Alarm",
                                .assigned_to = officer,
                                .created_by = "dispatcher",
                                .status = "En Route"};
            session.add(order);
        }
        session.commit();
    }
    // Drops the two check-in events, because expect_refused() demands an empty socket.
    socket_->take();
    // Staff do have an active dispatch, yet the answer is 403 and not 409: asking for the override
    // is refused by role before the dispatch is considered.
    expect_refused("staff", "POST", "/roster/" + own_ + "/check-out",
                   {{"note", "Leaving"}, {"override_active_dispatch", true}}, 403,
                   "Only command users may override active-dispatch checkout protection");
    expect_refused("staff", "POST", "/roster/" + own_ + "/check-out", {{"note", "Leaving"}}, 409,
                   "Officer still has active dispatch DSP-20260302-staff; complete or reassign it "
                   "before checkout");
    // A supervisor may override on their own shift, with a reason.
    expect_refused("supervisor", "POST", "/roster/" + other_ + "/check-out",
                   {{"override_active_dispatch", true}}, 422,
                   "Enter an override reason before checking out an officer with an active "
                   "dispatch");
    const Json out = answer("supervisor", "POST", "/roster/" + other_ + "/check-out",
                            {{"note", "Relieved"}, {"override_active_dispatch", true}});
    EXPECT_EQ(out["status"], "Completed");
    // One event is sent for the check-out that succeeded and none for the three refused before it.
    EXPECT_EQ(socket_->take(), std::vector<Json>{updated(other_, "Completed")});
}

TEST_P(RosterShiftRoutes, StatusRoutesTakeTheirBodiesAndRepeatsChangeNothing) {
    // Check-out needs a body; check-in takes none.
    const auto no_body = send("staff", "POST", "/roster/" + own_ + "/check-out");
    // The location is the body as a whole, not a field in it.
    EXPECT_EQ(no_body.status, 422);
    EXPECT_EQ(Json::parse(no_body.body)["detail"][0]["loc"], Json::array({"body"}));
    EXPECT_EQ(send("staff", "POST", "/roster/" + own_ + "/call-off").status, 422);
    // The check-in body may be missing, but one that is sent has to be an object.
    EXPECT_EQ(send("staff", "POST", "/roster/" + own_ + "/check-in", Json::array()).status, 422);
    EXPECT_TRUE(socket_->take().empty());

    const Json confirmed = answer("staff", "POST", "/roster/" + own_ + "/confirm");
    EXPECT_EQ(confirmed["status"], "Confirmed");
    EXPECT_EQ(confirmed["confirmation_at"], "2026-03-02T07:00:00Z");
    const std::size_t rows = audit_rows(own_);
    // Moving the clock makes a second write visible: a repeat that stored the confirmation again
    // would answer 07:05.
    app_->clock().set(at("2026-03-02 07:05:00"));
    const Json again = answer("staff", "POST", "/roster/" + own_ + "/confirm");
    EXPECT_EQ(again["confirmation_at"], "2026-03-02T07:00:00Z");
    EXPECT_EQ(audit_rows(own_), rows);
    // The repeat is still announced, so two equal events arrive although only the first confirm
    // wrote anything.
    EXPECT_EQ(socket_->take(),
              (std::vector<Json>{updated(own_, "Confirmed"), updated(own_, "Confirmed")}));

    const Json in = answer("staff", "POST", "/roster/" + own_ + "/check-in");
    EXPECT_EQ(in["status"], "Checked In");
    // Checking in works from Confirmed and takes its time from the moved clock.
    EXPECT_EQ(in["check_in_at"], "2026-03-02T07:05:00Z");
    // A shift that is already checked in can still be called off. The note becomes the reason,
    // with the blanks around it removed.
    const Json off = answer("staff", "POST", "/roster/" + own_ + "/call-off", {{"note", " Sick "}});
    EXPECT_EQ(off["call_off_reason"], "Sick");
    EXPECT_EQ(socket_->take(),
              (std::vector<Json>{updated(own_, "Checked In"), updated(own_, "Call-Off")}));
    // Call-Off cannot be left by confirming. The earlier events were taken just above, so the
    // helper starts from an empty socket.
    expect_refused("staff", "POST", "/roster/" + own_ + "/confirm", nullptr, 409,
                   "Cannot move shift from Call-Off to Confirmed");
}

TEST_P(RosterShiftRoutes, TheListFiltersAndRefusesUnknownStatuses) {
    // The offset of two hours puts the end exactly on midnight UTC, which the start filter is
    // tested against below.
    schedule("manager", "2026-03-03T20:00:00+02:00", "2026-03-04T02:00:00+02:00");
    // Scheduling sent an event, which has to go before expect_refused() is used.
    socket_->take();
    expect_refused("manager", "GET", "/roster?status=Called%20Off", nullptr, 422,
                   "Unsupported roster status: Called Off");
    // Collects the user names and not the shift ids: each officer has one shift here, so the name
    // is enough to tell them apart.
    const auto ids = [&](const std::string& query) {
        std::vector<std::string> found;
        for (const Json& shift : answer("manager", "GET", "/roster" + query))
            found.push_back(shift["username"]);
        return found;
    };
    // Stored in UTC: 18:00 to 00:00 on the 3rd.
    EXPECT_EQ(ids("?start=2026-03-03T23:00:00Z"), std::vector<std::string>{"manager"});
    // 01:00+01:00 is 00:00 UTC, the very moment the shift ends, and that still matches. One second
    // later it no longer does.
    EXPECT_EQ(ids("?start=2026-03-04T01:00:00%2B01:00"), std::vector<std::string>{"manager"});
    EXPECT_TRUE(ids("?start=2026-03-04T00:00:01Z").empty());
    // The end filter is inclusive as well: both shifts start exactly at 08:00, while the manager's
    // starts the next day.
    EXPECT_EQ(ids("?end=2026-03-02T08:00:00Z"), (std::vector<std::string>{"staff", "supervisor"}));
    // Filters are combined, so a shift has to meet both.
    EXPECT_EQ(ids("?status=Scheduled&username=supervisor"), std::vector<std::string>{"supervisor"});
    EXPECT_TRUE(ids("?site=Elsewhere").empty());
    EXPECT_EQ(send("manager", "GET", "/roster?start=tomorrow").status, 422);
}

TEST_P(RosterShiftRoutes, TheDetailShowsThePayloadAndTheTrailNewestFirst) {
    answer("staff", "POST", "/roster/" + own_ + "/confirm");
    const Json detail = answer("staff", "GET", "/roster/" + own_);
    // Pins the key order of the answer: the shift comes before its trail.
    EXPECT_EQ(detail.begin().key(), "shift");
    const Json& shift = detail["shift"];
    EXPECT_EQ(shift["start_at"], "2026-03-02T08:00:00Z");
    EXPECT_EQ(shift["post_name"], "Main Entrance");
    // The clock is at 07:00 and the shift starts at 08:00.
    EXPECT_EQ(shift["minutes_to_start"], 60);
    EXPECT_EQ(shift["can_check_in"], true);
    // One row is from the scheduling in SetUp and one from the confirm. Their positions below show
    // that the newest comes first.
    ASSERT_EQ(detail["audit"].size(), 2u);
    EXPECT_EQ(detail["audit"][0]["action"], "Shift moved to Confirmed");
    EXPECT_EQ(detail["audit"][1]["action"], "Shift scheduled");
    EXPECT_EQ(detail["audit"][1]["actor"], "dispatcher");
}

TEST_P(RosterShiftRoutes, ACommandEditChangesOnlyTheSentFields) {
    // Read before the edit, so that the fields not sent can be compared with their earlier values.
    const Json before = answer("manager", "GET", "/roster/" + own_)["shift"];
    // The new end has no offset and is read as UTC, so it comes back with a Z. The note is stored
    // without the blanks around it.
    const Json edited = answer("manager", "PATCH", "/roster/" + own_,
                               {{"note", " Bring the keys "}, {"end_at", "2026-03-02T17:00:00"}});
    EXPECT_EQ(edited["note"], "Bring the keys");
    EXPECT_EQ(edited["end_at"], "2026-03-02T17:00:00Z");
    for (const char* kept : {"start_at", "username", "site", "post_id", "post_name", "shift_role",
                             "status", "replacement_for"})
        EXPECT_EQ(edited[kept], before[kept]) << kept;
    EXPECT_EQ(edited["updated_by"], "manager");
    const Json trail = answer("manager", "GET", "/roster/" + own_)["audit"];
    EXPECT_EQ(trail[0]["action"], "Command updated shift");
    // The trail shows the old and the new value of the changed end. The new note was changed by
    // the same request but is not listed.
    EXPECT_EQ(trail[0]["note"], "end_at: 2026-03-02 16:00:00 \u2192 2026-03-02 17:00:00");

    const Json moved = answer("manager", "PATCH", "/roster/" + own_, {{"status", "Cancelled"}});
    EXPECT_EQ(moved["status"], "Cancelled");
    // The event carries the status after the edit. The first edit left it alone, so that event
    // still says Scheduled.
    EXPECT_EQ(socket_->take(),
              (std::vector<Json>{updated(own_, "Scheduled"), updated(own_, "Cancelled")}));

    // Sending null is not the same as leaving a field out: omitted fields are kept, while null is
    // refused for each of these.
    for (const char* field : {"username", "site", "start_at", "status", "note"})
        expect_refused("manager", "PATCH", "/roster/" + other_, {{field, nullptr}}, 422, "");
    expect_refused("manager", "PATCH", "/roster/" + other_, {{"status", "Called Off"}}, 422,
                   "Unsupported roster status: Called Off");
    // Only the end is sent, so it is compared with the stored start of 08:00. An equal time is
    // refused too, since a shift may not be empty.
    expect_refused("manager", "PATCH", "/roster/" + other_, {{"end_at", "2026-03-02T08:00:00Z"}},
                   422, "Shift end must be after shift start");
    expect_refused("manager", "PATCH", "/roster/SHF-NONE", {{"note", "x"}}, 404, "Shift not found");
}

TEST_P(RosterShiftRoutes, BulkAndCopyRefusalsOfTheRoutesThemselves) {
    // The list has entries, but none is left once the blank names are dropped, so the message asks
    // for an officer.
    Json bulk{{"start_at", "2026-03-05T08:00:00Z"},
              {"end_at", "2026-03-05T16:00:00Z"},
              {"site", "Main Facility"},
              {"usernames", Json::array({"", "  "})}};
    expect_refused("dispatcher", "POST", "/roster/bulk", bulk, 422, "Select at least one officer");
    // A list without entries is also refused with 422, but only the status is compared here.
    bulk["usernames"] = Json::array();
    expect_refused("dispatcher", "POST", "/roster/bulk", bulk, 422, "");
    expect_refused("dispatcher", "POST", "/roster/copy-day",
                   {{"source_date", "2026-03-02"}, {"target_date", "2026-03-02"}}, 422,
                   "Source and target dates must be different");
    // Nothing is scheduled on the 9th, so there is nothing to copy and the answer is 404 rather
    // than an empty list.
    expect_refused("dispatcher", "POST", "/roster/copy-day",
                   {{"source_date", "2026-03-09"}, {"target_date", "2026-03-10"}}, 404,
                   "No roster assignments were found for the source date");

    const Json copies = answer("dispatcher", "POST", "/roster/copy-day",
                               {{"source_date", "2026-03-02"}, {"target_date", "2026-03-03"}}, 201);
    // Both officers are copied from the same hours, which is no overlap because they are different
    // people.
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0]["start_at"], "2026-03-03T08:00:00Z");
    EXPECT_EQ(copies[0]["note"], "Copied from 2026-03-02.");
    // Two copies, one event: the count tells how many shifts were made.
    EXPECT_EQ(socket_->take(),
              std::vector<Json>{
                  Json({{"type", "roster.copy"}, {"count", 2}, {"target_date", "2026-03-03"}})});
}

TEST_P(RosterShiftRoutes, SettingsAreCreatedByTheFirstReadAndReplacedByEditors) {
    {
        // Removes any stored settings, so that the read below has to create them.
        db::Session session(app_->engine());
        session.query<RosterSettings>().remove_all();
        session.commit();
    }
    const Json first = answer("client", "GET", "/roster/settings");
    // The text pins the defaults and the key order. The row is stamped with the service clock and
    // with "System", not with the client who happened to read first.
    EXPECT_EQ(first.dump(),
              R"({"id":1,"early_check_in_minutes":120,"late_grace_minutes":10,)"
              R"("upcoming_confirmation_hours":24,"updated_at":"2026-03-02T07:00:00Z",)"
              R"("updated_by":"System"})");
    {
        db::Session session(app_->engine());
        EXPECT_EQ(session.query<RosterSettings>().count(), 1);
    }

    // The later time tells the manager's update apart from the row created at 07:00.
    app_->clock().set(at("2026-03-02 07:30:00"));
    tokens_["manager"] = app_->token_for("manager", "manager");
    // The values lie at the edge of what is allowed: no grace at all and 168 hours, which is a
    // week, are both accepted.
    const Json body{{"early_check_in_minutes", 60},
                    {"late_grace_minutes", 0},
                    {"upcoming_confirmation_hours", 168}};
    const Json stored = answer("manager", "PUT", "/roster/settings", body);
    EXPECT_EQ(stored["early_check_in_minutes"], 60);
    EXPECT_EQ(stored["updated_by"], "manager");
    EXPECT_EQ(stored["updated_at"], "2026-03-02T07:30:00Z");
    // Another role reads back exactly what the update answered, so the answer showed the stored
    // row.
    EXPECT_EQ(answer("staff", "GET", "/roster/settings"), stored);
    {
        db::Session session(app_->engine());
        // value() throws if the update left no audit row, which fails the test here.
        const auto row =
            session.query<AuditEvent>()
                .where(db::eq(&AuditEvent::entity_type, std::string("roster_settings")))
                .first()
                .value();
        EXPECT_EQ(row.entity_id, "1");
        EXPECT_EQ(row.action, "Roster settings updated");
        EXPECT_EQ(row.actor, "manager");
        // The note lists all three values sent, in the order of the body and with single quotes,
        // so it is not JSON text.
        EXPECT_EQ(row.note,
                  "{'early_check_in_minutes': 60, 'late_grace_minutes': 0, "
                  "'upcoming_confirmation_hours': 168}");
    }
    // Settings changes are not announced, unlike changes to shifts.
    EXPECT_TRUE(socket_->take().empty());

    for (const auto& [field, value] :
         std::vector<std::pair<const char*, int>>{{"early_check_in_minutes", 721},
                                                  {"late_grace_minutes", -1},
                                                  {"upcoming_confirmation_hours", 0}}) {
        // Each pass starts again from the valid body and spoils one field, so the refusal can come
        // from that field only. The role is allowed, which rules out a 403.
        Json bad = body;
        bad[field] = value;
        expect_refused("manager", "PUT", "/roster/settings", bad, 422, "");
    }
    // The update replaces the settings as a whole: a missing field is refused and does not keep
    // its stored value.
    Json partial = body;
    partial.erase("late_grace_minutes");
    expect_refused("manager", "PUT", "/roster/settings", partial, 422, "");
    // The body is valid here, so only the role is at fault.
    expect_refused("dispatcher", "PUT", "/roster/settings", body, 403, "Insufficient role");

    // An update without a stored row adds it with the values sent.
    {
        db::Session session(app_->engine());
        session.query<RosterSettings>().remove_all();
        session.commit();
    }
    // Equal to the earlier answer in every field. This holds because the clock has not moved since
    // 07:30, so updated_at is the same again.
    EXPECT_EQ(answer("manager", "PUT", "/roster/settings", body), stored);
    db::Session session(app_->engine());
    EXPECT_EQ(session.get<RosterSettings>(1).value().upcoming_confirmation_hours, 168);
}

// The check-in body may be left out; the other action bodies are required.
TEST(RosterRouteDescription, OnlyTheCheckInBodyIsOptional) {
    // Builds its own app instead of using the fixture, so this test runs once and not once for
    // each database.
    TestApp app;
    // Sent with an empty token: the description can be read without signing in.
    const auto reply = app.call("GET", "/openapi.json", "");
    ASSERT_EQ(reply.status, 200);
    const Json paths = Json::parse(reply.body)["paths"];
    for (const auto& [action, required] : std::vector<std::pair<std::string, bool>>{
             {"check-in", false}, {"check-out", true}, {"call-off", true}}) {
        // The key is the route's template with {shift_id} left as it stands, not the path of an
        // actual shift.
        const Json& body = paths["/api/v1/roster/{shift_id}/" + action]["post"]["requestBody"];
        EXPECT_EQ(body["required"], required) << action;
        EXPECT_TRUE(body["content"].contains("application/json")) << action;
    }
    // Confirm takes no body, so its description has no requestBody entry at all, unlike check-in,
    // which describes one and marks it as not required.
    EXPECT_FALSE(paths["/api/v1/roster/{shift_id}/confirm"]["post"].contains("requestBody"));
}

// Creates the runs of the TEST_P tests above. The plain TEST does not depend on it.
TESKAR_ON_BOTH_BACKENDS(Backends, RosterShiftRoutes);

}  // namespace
}  // namespace teskar::test
