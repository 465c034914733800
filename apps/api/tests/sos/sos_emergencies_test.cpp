// SOS emergencies through their routes, in process, on a real SQLite file and on the
// test PostgreSQL server.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/emergency_event.hpp"
#include "app/models/officer_status.hpp"
#include "support/backend_fixtures.hpp"
#include "support/sample_accounts.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace api;
using namespace std::chrono_literals;

// The clock starts here and moves only when a test advances it, so the tests can expect exact
// timestamps and the date part of an id, as in "SOS-20250301-".
const DateTime kStart = *parse_datetime("2025-03-01T12:00:00Z");

// Wraps the routes in small helpers: raise and act go through call, then through expect, which
// checks the status and parses the answer. session and sos_audit look at the database directly, to
// confirm what the routes really stored.
class SosEmergencies : public SeededAppTest {
  protected:
    SosEmergencies() : SeededAppTest(kStart) {}

    // Gives "staff" a filled status row for a raise to copy from. No row is prepared for "client",
    // which the first test uses for the case without one.
    void SetUp() override {
        SeededAppTest::SetUp();
        if (!app_) return;
        db::Session s = session(db::TransactionMode::Write);
        // `staff` is a local object, so the edits below reach the database only through update and
        // commit.
        OfficerStatus staff = *s.get<OfficerStatus>(std::string("staff"));
        staff.site = "North Gate";
        staff.post_assignment = "Gate 3";
        staff.current_dispatch_id = "DSP-20250301-0000000A";
        s.update(staff);
        s.commit();
    }

    // The role in the token is looked up from the sample accounts, so a test names just the user
    // and gets that user's rights.
    std::string token(const std::string& username) const {
        return app_->token_for(username, sample_role(username));
    }
    // The default body is an empty object, so "{}" is sent even with a GET.
    http::Reply call(const std::string& method, const std::string& target,
                     const std::string& username, const Json& body = Json::object()) const {
        return app_->call(method, target, token(username), body.dump());
    }
    // The emergency answer of a call expected to succeed with `status`.
    Json expect(long status, const http::Reply& reply) const {
        // A wrong status is recorded but does not stop the helper. The body is parsed anyway, and
        // one that is not JSON throws, which also fails the test.
        EXPECT_EQ(reply.status, status) << reply.body;
        return Json::parse(reply.body);
    }
    // Expects 201 for a repeated raise as well, because the route gives the same status whether it
    // creates an emergency or returns the open one.
    Json raise(const std::string& username, const Json& body = Json::object()) const {
        return expect(201, call("POST", "/api/v1/mobile/sos", username, body));
    }
    // The action is the last part of the path: "acknowledge", "resolve" or "cancel". A call
    // without a note still sends the field, as an empty string.
    Json act(const std::string& username, const std::string& sos_id, const std::string& action,
             const std::string& note = "") const {
        return expect(200, call("POST", "/api/v1/mobile/sos/" + sos_id + "/" + action, username,
                                {{"note", note}}));
    }
    // Checks read beside the routes: a write session would hold SQLite's lock.
    db::Session session(db::TransactionMode mode = db::TransactionMode::Read) const {
        return db::Session(app_->engine(), mode);
    }
    // Flattens each audit row of one emergency to "actor|action|note", ordered by id, so a test
    // can compare the whole history with a list of strings. An empty note leaves a trailing bar,
    // as in "supervisor|Emergency SOS acknowledged|".
    std::vector<std::string> sos_audit(const std::string& sos_id) const {
        db::Session s = session();
        std::vector<std::string> rows;
        for (const AuditEvent& e : s.query<AuditEvent>()
                                       .where(db::eq(&AuditEvent::entity_type, std::string("sos")))
                                       .where(db::eq(&AuditEvent::entity_id, sos_id))
                                       .order_by(&AuditEvent::id)
                                       .all())
            rows.push_back(e.actor + "|" + e.action + "|" + e.note);
        return rows;
    }
};

TEST_P(SosEmergencies, ARaiseCopiesTheStatusRowAndASecondRaiseAnswersTheSameEmergency) {
    // 100000 is the largest accuracy accepted, as 100001 is refused in a later test. The spaces
    // around the note are there to show that it is trimmed before it is stored.
    const Json first = raise("staff", {{"latitude", 40.7},
                                       {"longitude", -74.0},
                                       {"accuracy_meters", 100000},
                                       {"note", "  Intruder  "}});
    EXPECT_TRUE(first["sos_id"].get<std::string>().starts_with("SOS-20250301-"));
    EXPECT_EQ(first["username"], "staff");
    EXPECT_EQ(first["status"], "Active");
    EXPECT_EQ(first["site"], "North Gate");
    EXPECT_EQ(first["post_assignment"], "Gate 3");
    EXPECT_EQ(first["current_dispatch_id"], "DSP-20250301-0000000A");
    EXPECT_EQ(first["note"], "Intruder");
    EXPECT_EQ(first["accuracy_meters"], 100000.0);
    EXPECT_EQ(first["created_at"], "2025-03-01T12:00:00Z");
    EXPECT_TRUE(first["acknowledged_at"].is_null());

    // Time moves on before the second press, so a timestamp rewritten by it would make the two
    // answers differ.
    app_->clock().advance(1min);
    const Json again = raise("staff", {{"note", "second press"}});
    EXPECT_EQ(again, first);  // unchanged, still 201
    // Two raises but one audit row: the second press neither logs anything nor adds its note.
    EXPECT_EQ(sos_audit(first["sos_id"]),
              (std::vector<std::string>{"staff|Emergency SOS activated|Intruder"}));
    db::Session s = session();
    EXPECT_EQ(s.query<EmergencyEvent>().count(), 1);

    // Without a status row: empty site, post and order; {} is a valid body.
    const Json bare = raise("client");
    EXPECT_EQ(bare["site"], "");
    EXPECT_EQ(bare["post_assignment"], "");
    EXPECT_EQ(bare["current_dispatch_id"], "");
    EXPECT_TRUE(bare["latitude"].is_null());
    EXPECT_NE(bare["sos_id"], first["sos_id"]);
}

TEST_P(SosEmergencies, NotesAreAppendedInOrderAndEachActionIsAudited) {
    const std::string id = raise("staff", {{"note", "Raise note"}})["sos_id"];
    Json acknowledged = act("dispatcher", id, "acknowledge", " On my way ");
    EXPECT_EQ(acknowledged["status"], "Acknowledged");
    EXPECT_EQ(acknowledged["acknowledged_by"], "dispatcher");
    EXPECT_EQ(acknowledged["acknowledged_at"], "2025-03-01T12:00:00Z");

    app_->clock().advance(2min);
    // No note is given this time, so the stored text must stay as it is, without an extra line
    // break at the end.
    acknowledged = act("supervisor", id, "acknowledge");  // again: who and when overwritten
    EXPECT_EQ(acknowledged["acknowledged_by"], "supervisor");
    EXPECT_EQ(acknowledged["acknowledged_at"], "2025-03-01T12:02:00Z");
    EXPECT_EQ(acknowledged["note"], "Raise note\nOn my way");

    app_->clock().advance(3min);
    const Json resolved = act("manager", id, "resolve", "All clear");
    EXPECT_EQ(resolved["status"], "Resolved");
    EXPECT_EQ(resolved["resolved_by"], "manager");
    // The start plus the two advances, 2 and 3 minutes, gives 12:05. Resolving fills its own
    // fields and leaves the supervisor's acknowledgement in place.
    EXPECT_EQ(resolved["resolved_at"], "2025-03-01T12:05:00Z");
    EXPECT_EQ(resolved["acknowledged_by"], "supervisor");
    EXPECT_EQ(resolved["note"], "Raise note\nOn my way\nAll clear");
    EXPECT_EQ(resolved["last_updated"], "2025-03-01T12:05:00Z");

    // Resolved is final, so each action is refused with 409, resolving again included. The role is
    // sufficient for all three, which leaves the state as the reason.
    for (const char* action : {"acknowledge", "resolve", "cancel"}) {
        SCOPED_TRACE(action);
        const auto late = call("POST", "/api/v1/mobile/sos/" + id + "/" + action, "dispatcher",
                               {{"note", "too late"}});
        EXPECT_EQ(late.status, 409);
        EXPECT_EQ(Json::parse(late.body)["detail"], "Emergency event is no longer active");
    }
    // Four entries for the four accepted calls. The three late ones left no trace, and the
    // acknowledgement without a note is logged all the same.
    EXPECT_EQ(sos_audit(id),
              (std::vector<std::string>{"staff|Emergency SOS activated|Raise note",
                                        "dispatcher|Emergency SOS acknowledged|On my way",
                                        "supervisor|Emergency SOS acknowledged|",
                                        "manager|Emergency SOS resolved|All clear"}));

    // Once it is final, the raiser may raise a new one; an empty old note leaves the new.
    const std::string next = raise("staff")["sos_id"];
    EXPECT_NE(next, id);
    // Resolving does not require an acknowledgement first, and it does not fill those fields in on
    // the way.
    const Json direct = act("dispatcher", next, "resolve", "Handled");
    EXPECT_EQ(direct["acknowledged_by"], "");
    EXPECT_TRUE(direct["acknowledged_at"].is_null());
    EXPECT_EQ(direct["note"], "Handled");
}

TEST_P(SosEmergencies, OutsideTheCommandRolesOnlyOnesOwnEmergencies) {
    const std::string staff_sos = raise("staff")["sos_id"];
    // The one-second steps give each emergency its own creation time, which makes the order of the
    // list below predictable. They also put the clock at 12:00:02 for the cancellation further
    // down.
    app_->clock().advance(1s);
    const std::string client_sos = raise("client")["sos_id"];
    app_->clock().advance(1s);
    const std::string supervisor_sos = raise("supervisor")["sos_id"];

    // Collects the ids in the order the route returns them, so the comparisons check the sorting
    // as well as the visibility.
    const auto ids = [&](const std::string& username) {
        std::vector<std::string> listed;
        for (const Json& e : expect(200, call("GET", "/api/v1/mobile/sos/active", username)))
            listed.push_back(e["sos_id"]);
        return listed;
    };
    // A command role sees everyone's emergencies, newest first; staff and client each see just the
    // one they raised.
    EXPECT_EQ(ids("dispatcher"), (std::vector<std::string>{supervisor_sos, client_sos, staff_sos}));
    EXPECT_EQ(ids("staff"), (std::vector<std::string>{staff_sos}));
    EXPECT_EQ(ids("client"), (std::vector<std::string>{client_sos}));

    // dump() keeps the JSON quotes, which is why the expected strings read like 403 "Insufficient
    // role".
    const auto detail = [](const http::Reply& reply) {
        return std::to_string(reply.status) + " " + Json::parse(reply.body)["detail"].dump();
    };
    EXPECT_EQ(expect(200, call("GET", "/api/v1/mobile/sos/" + staff_sos, "staff"))["sos_id"],
              staff_sos);
    EXPECT_EQ(detail(call("GET", "/api/v1/mobile/sos/" + client_sos, "staff")),
              R"(403 "Officers may view only their own emergency events")");
    EXPECT_EQ(detail(call("POST", "/api/v1/mobile/sos/" + client_sos + "/cancel", "staff")),
              R"(403 "Officers may view only their own emergency events")");
    // Staff is refused on its own emergency here: acknowledging depends on the role, and ownership
    // does not help.
    EXPECT_EQ(detail(call("POST", "/api/v1/mobile/sos/" + staff_sos + "/acknowledge", "staff")),
              R"(403 "Insufficient role")");
    // An unknown id shows which check comes first. For staff, acknowledge and resolve stop at the
    // role with 403 before the lookup matters, while viewing and cancelling get as far as 404. The
    // dispatcher passes the role check and gets 404 for all four.
    for (const std::string target :
         {"/api/v1/mobile/sos/SOS-NOPE", "/api/v1/mobile/sos/SOS-NOPE/acknowledge",
          "/api/v1/mobile/sos/SOS-NOPE/resolve", "/api/v1/mobile/sos/SOS-NOPE/cancel"}) {
        SCOPED_TRACE(target);
        // Only the bare id ends with "NOPE" and is read with GET; the three actions are posted.
        const auto missing =
            app_->call(target.ends_with("NOPE") ? "GET" : "POST", target, token("staff"), "{}");
        if (target.ends_with("acknowledge") || target.ends_with("resolve"))
            EXPECT_EQ(detail(missing), R"(403 "Insufficient role")");
        else
            EXPECT_EQ(detail(missing), R"(404 "Emergency event not found")");
        const auto commanded = app_->call(target.ends_with("NOPE") ? "GET" : "POST", target,
                                          token("dispatcher"), "{}");
        EXPECT_EQ(detail(commanded), R"(404 "Emergency event not found")");
    }

    // The raiser may cancel without a command role. A cancellation has no fields of its own: who
    // and when go into resolved_by and resolved_at.
    const Json cancelled = act("staff", staff_sos, "cancel", "False alarm");
    EXPECT_EQ(cancelled["status"], "Cancelled");
    EXPECT_EQ(cancelled["resolved_by"], "staff");
    EXPECT_EQ(cancelled["resolved_at"], "2025-03-01T12:00:02Z");
    EXPECT_EQ(act("dispatcher", client_sos, "cancel")["resolved_by"], "dispatcher");
    EXPECT_EQ(sos_audit(client_sos).back(), "dispatcher|Emergency SOS cancelled|");
    EXPECT_EQ(ids("dispatcher"), (std::vector<std::string>{supervisor_sos}));
    // Cancelled emergencies drop out of the active list, for their raiser too.
    EXPECT_TRUE(ids("staff").empty());
}

TEST_P(SosEmergencies, RefusedBodiesWriteNothing) {
    const std::string id = raise("staff")["sos_id"];
    const std::string long_note(2001, 'x');
    struct Case {
        std::string target;
        Json body;
    };
    // Covers raising as well as acting on an existing emergency, with numbers out of range, a note
    // that is too long and a note of the wrong type.
    const Case cases[] = {
        {"/api/v1/mobile/sos", {{"accuracy_meters", 100001}}},
        {"/api/v1/mobile/sos", {{"latitude", 91}}},
        {"/api/v1/mobile/sos", {{"note", long_note}}},
        {"/api/v1/mobile/sos/" + id + "/acknowledge", {{"note", long_note}}},
        {"/api/v1/mobile/sos/" + id + "/cancel", {{"note", 5}}},
    };
    // Raises are sent as "client", who has no open emergency: if a bad body were accepted, a
    // second row would appear and the count below would be 2. As "staff" the open emergency could
    // hide that.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target + " " + c.body.dump().substr(0, 40));
        EXPECT_EQ(
            call("POST", c.target, c.target.ends_with("sos") ? "client" : "dispatcher", c.body)
                .status,
            422);
    }
    db::Session s = session();
    EXPECT_EQ(s.query<EmergencyEvent>().count(), 1);
    // Still Active with a single audit row, so the refused acknowledge and cancel changed and
    // logged nothing.
    EXPECT_EQ(s.get<EmergencyEvent>(id)->status, "Active");
    EXPECT_EQ(sos_audit(id).size(), 1u);
}

TEST_P(SosEmergencies, RacingRaisesOfOneUserLeaveOneEmergency) {
    constexpr int kRacers = 8;
    std::vector<std::future<http::Reply>> racers;
    std::promise<void> go;
    // A shared future can be waited on by many threads. Each racer holds its own copy and blocks
    // on it, so one set_value releases them close together instead of one by one as they are
    // started.
    std::shared_future<void> start = go.get_future().share();
    for (int i = 0; i < kRacers; ++i)
        racers.push_back(std::async(std::launch::async, [&, start] {
            start.wait();
            return call("POST", "/api/v1/mobile/sos", "staff", {{"note", "race"}});
        }));
    go.set_value();
    std::set<std::string> ids;
    // Every racer must get 201, the losers included. The set merges equal ids, so a size of 1
    // means all eight were told of the same emergency.
    for (auto& racer : racers) ids.insert(expect(201, racer.get())["sos_id"].get<std::string>());
    EXPECT_EQ(ids.size(), 1u);
    db::Session s = session();
    EXPECT_EQ(s.query<EmergencyEvent>().count(), 1);
    // The losers must not log a raise either, so one audit row remains for the eight requests.
    EXPECT_EQ(sos_audit(*ids.begin()).size(), 1u);
}

TESKAR_ON_BOTH_BACKENDS(Databases, SosEmergencies);

}  // namespace
}  // namespace teskar::test
