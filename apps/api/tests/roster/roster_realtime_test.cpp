// Roster changes through the real teskar-api with a real WebSocket client: each
// committed change sends its one event, a refused one stores and sends nothing, and the
// status routes take their bodies as the web interface sends them.
#include <gtest/gtest.h>

#include <chrono>

#include "app/datetime.hpp"
#include "app/json.hpp"
#include "support/api_client.hpp"
#include "support/ws_client.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using api::Json;

// An ISO-8601 UTC time `hours` from now, to the second.
std::string hours_from_now(double hours) {
    // Fractions of an hour are allowed: 0.5 becomes 1800 seconds.
    const api::DateTime moment = api::utc_now().plus_seconds(hours * 3600);
    // The remainder by one million is the part below a second, so 12:00:00.734512 loses 734512
    // microseconds and becomes 12:00:00.
    return api::to_api_text(api::DateTime{moment.micros - moment.micros % 1'000'000});
}

// One service and its database are shared by the whole suite, while each test opens its own
// socket. Shifts stay stored from test to test, so the tests keep to separate times for the same
// officer: staff is used at 0.5, 30 and 100 hours from now and again ten days ahead. A new test
// has to pick a free time too, or its scheduling may be refused as overlapping.
class RosterRealtime : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        service_ = new SeededService();
        dispatcher_ = service_->sign_in("dispatcher");
        staff_ = service_->sign_in("staff");
    }
    // The pointer is cleared after the delete so that it does not dangle once the suite is over.
    static void TearDownTestSuite() {
        delete service_;
        service_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(service_, nullptr) << "the seeded service did not start";
        socket_.emplace(loop_, service_->port(), "/api/v1/ws/operations?token=" + dispatcher_);
        // Waiting for the greeting shows that the socket is connected before the test changes
        // anything. It also takes that message off the socket, so the first next_event() returns a
        // roster event.
        ASSERT_EQ(socket_->next_text(5s), R"({"type":"connected","username":"dispatcher"})");
    }

    // Paths start at /roster here, without the /api/v1 prefix that the socket's address spells
    // out.
    static HttpResponse send(const std::string& token, const std::string& method,
                             const std::string& path, const std::string& body = "") {
        return service_->call(method, path, token, body);
    }
    // Checks the status without stopping the test and shows the body on a mismatch. An empty body
    // gives a null Json instead of a parse error.
    static Json expect_status(const HttpResponse& response, long status) {
        EXPECT_EQ(response.status, status) << response.body;
        return response.body.empty() ? Json() : Json::parse(response.body);
    }
    // No post is named, which is why the overlap message further down speaks of an "Unassigned
    // post".
    static Json shift_body(const std::string& username, const std::string& start,
                           const std::string& end) {
        return {{"start_at", start},
                {"end_at", end},
                {"username", username},
                {"site", "Main Facility"}};
    }
    // Schedules as the dispatcher and returns the new id. Each call also sends a roster.updated
    // event, which the test has to read before it can look for a later one.
    static std::string schedule(const std::string& username, const std::string& start,
                                const std::string& end) {
        return expect_status(
            send(dispatcher_, "POST", "/roster", shift_body(username, start, end).dump()),
            201)["shift_id"];
    }
    // The next event on the socket; fails the test when none comes.
    Json next_event() {
        // ADD_FAILURE is used because a fatal assertion cannot stand in a function that returns a
        // value. The null Json returned after a timeout then fails the caller's comparison as
        // well.
        const auto text = socket_->next_text(5s);
        if (!text) {
            ADD_FAILURE() << "no event came";
            return Json();
        }
        return Json::parse(*text);
    }
    // The complete event: callers compare whole objects, so an extra or missing field fails the
    // test too.
    static Json updated(const std::string& shift_id, const std::string& status) {
        return {{"type", "roster.updated"}, {"entity_id", shift_id}, {"status", status}};
    }
    // The texts go into the query unescaped. That works because callers pass UTC times ending in
    // Z, with no plus sign to encode.
    static std::vector<std::string> officers_between(const std::string& start,
                                                     const std::string& end) {
        std::vector<std::string> names;
        for (const Json& shift :
             expect_status(send(dispatcher_, "GET", "/roster?start=" + start + "&end=" + end), 200))
            names.push_back(shift["username"]);
        return names;
    }

    static SeededService* service_;
    static std::string dispatcher_;
    static std::string staff_;
    // Declared before socket_, which is built on it. Members are destroyed in reverse order, so
    // the client goes first and the loop outlives it.
    WsLoop loop_;
    std::optional<WsClient> socket_;
};
SeededService* RosterRealtime::service_ = nullptr;
std::string RosterRealtime::dispatcher_;
std::string RosterRealtime::staff_;

TEST_F(RosterRealtime, ACheckInNeedsNoBodyWhileACheckOutDoes) {
    // The start is half an hour away, so the check-in below is an early one that must still be
    // accepted.
    const std::string id = schedule("staff", hours_from_now(0.5), hours_from_now(8));
    EXPECT_EQ(next_event(), updated(id, "Scheduled"));

    // The shift is not checked in yet either, but the answer is about the missing body: the body
    // is examined before the shift's status.
    const Json refused = expect_status(send(staff_, "POST", "/roster/" + id + "/check-out"), 422);
    EXPECT_EQ(refused["detail"][0]["type"], "missing");
    const Json in = expect_status(send(staff_, "POST", "/roster/" + id + "/check-in"), 200);
    EXPECT_EQ(in["status"], "Checked In");
    EXPECT_EQ(in["note"], "");
    // The refused check-out sent nothing: the check-in's event is the next one.
    EXPECT_EQ(next_event(), updated(id, "Checked In"));

    const Json out = expect_status(
        send(staff_, "POST", "/roster/" + id + "/check-out", R"({"note":"Relieved"})"), 200);
    EXPECT_EQ(out["status"], "Completed");
    EXPECT_EQ(out["note"], "Relieved");
    EXPECT_EQ(next_event(), updated(id, "Completed"));
}

TEST_F(RosterRealtime, ARepeatedConfirmAnswersTheShiftWritesNothingAndIsAnnounced) {
    const std::string id = schedule("staff", hours_from_now(30), hours_from_now(38));
    EXPECT_EQ(next_event(), updated(id, "Scheduled"));
    Json first = expect_status(send(staff_, "POST", "/roster/" + id + "/confirm"), 200);
    Json second = expect_status(send(staff_, "POST", "/roster/" + id + "/confirm"), 200);
    // Only the minutes to the start move on between the two answers.
    first.erase("minutes_to_start");
    // The field has to go from both answers, or a rounding step between the two requests, such as
    // 1800 to 1799, would fail the test at random. Everything left must match, including the time
    // of confirmation.
    second.erase("minutes_to_start");
    EXPECT_EQ(second, first);
    EXPECT_EQ(next_event(), updated(id, "Confirmed"));
    EXPECT_EQ(next_event(), updated(id, "Confirmed"));
    const Json detail = expect_status(send(staff_, "GET", "/roster/" + id), 200);
    // One row is for the scheduling and one for the first confirm. A third would mean that the
    // repeat had been written to the trail. The newest row comes first.
    ASSERT_EQ(detail["audit"].size(), 2u);
    EXPECT_EQ(detail["audit"][0]["action"], "Shift moved to Confirmed");
}

TEST_F(RosterRealtime, BulkSchedulesTheNamesInOrderOrNothing) {
    // The body is reused for the second bulk request, with only its times replaced.
    const std::string start = hours_from_now(100), end = hours_from_now(108);
    Json body = shift_body("", start, end);
    body.erase("username");
    // Four entries yield two officers: the first is trimmed to "staff", the second then repeats
    // it, and the empty one is dropped. The order of first appearance is kept.
    body["usernames"] = Json::array({"  staff ", "staff", "", "manager"});
    const Json created = expect_status(send(dispatcher_, "POST", "/roster/bulk", body.dump()), 201);
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0]["username"], "staff");
    EXPECT_EQ(created[1]["username"], "manager");
    EXPECT_EQ(created[1]["status"], "Scheduled");
    // The whole batch is announced by one event with a count, not by one event for each shift.
    EXPECT_EQ(next_event(), Json({{"type", "roster.bulk"}, {"count", 2}, {"status", "Scheduled"}}));

    // A day later the manager already has a shift: neither officer is scheduled.
    const std::string later_start = hours_from_now(124), later_end = hours_from_now(132);
    // Hours 130 to 134 overlap the bulk range of 124 to 132 by two hours. Staff is free then and
    // stands first in the list, so a request that stored shifts one by one would leave staff's
    // behind.
    const std::string manager_shift = schedule("manager", hours_from_now(130), hours_from_now(134));
    EXPECT_EQ(next_event(), updated(manager_shift, "Scheduled"));
    body["start_at"] = later_start;
    body["end_at"] = later_end;
    const Json refused = expect_status(send(dispatcher_, "POST", "/roster/bulk", body.dump()), 409);
    EXPECT_EQ(refused["detail"], "manager already has overlapping assignment " + manager_shift +
                                     " (Unassigned post).");
    // The one name found is the manager's shift from before the refusal.
    EXPECT_EQ(officers_between(later_start, later_end), std::vector<std::string>{"manager"});

    // An unrelated change serves as a marker. Its event arriving next shows that the refused bulk
    // sent none, without waiting for a timeout.
    const std::string marker = schedule("supervisor", hours_from_now(200), hours_from_now(201));
    EXPECT_EQ(next_event(), updated(marker, "Scheduled"));
}

TEST_F(RosterRealtime, ACopyWhoseCopiesOverlapCreatesNothing) {
    // Two shifts of staff on one day overlap: possible once the first became a No Show.
    const std::string source = hours_from_now(24 * 10).substr(0, 10);
    const std::string target = hours_from_now(24 * 11).substr(0, 10);
    const std::string first = schedule("staff", source + "T08:00:00Z", source + "T16:00:00Z");
    // This has to come before the second schedule: while the first shift is still Scheduled, 12:00
    // to 20:00 would clash with its 08:00 to 16:00.
    expect_status(send(dispatcher_, "PATCH", "/roster/" + first, R"({"status":"No Show"})"), 200);
    const std::string second = schedule("staff", source + "T12:00:00Z", source + "T20:00:00Z");
    // The events wait on the socket in the order of the changes, so they can be read after all
    // three requests.
    EXPECT_EQ(next_event(), updated(first, "Scheduled"));
    EXPECT_EQ(next_event(), updated(first, "No Show"));
    EXPECT_EQ(next_event(), updated(second, "Scheduled"));

    const Json copy{{"source_date", source}, {"target_date", target}};
    // The No Show shift is copied as well, and both copies would be Scheduled, so they would
    // overlap from 12:00 to 16:00 on the target day.
    const Json refused =
        expect_status(send(dispatcher_, "POST", "/roster/copy-day", copy.dump()), 409);
    EXPECT_EQ(refused["detail"], "Copied source assignments overlap for staff");
    EXPECT_TRUE(officers_between(target + "T00:00:00Z", target + "T23:59:59Z").empty());

    // Without the overlap the copy goes through and is announced once.
    expect_status(send(dispatcher_, "PATCH", "/roster/" + second, R"({"status":"Cancelled"})"),
                  200);
    // This also shows that the refused copy sent nothing, since its event would have come first.
    EXPECT_EQ(next_event(), updated(second, "Cancelled"));
    const Json copies =
        expect_status(send(dispatcher_, "POST", "/roster/copy-day", copy.dump()), 201);
    // The Cancelled shift is left out, while the No Show one is copied and starts again as
    // Scheduled.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]["start_at"], target + "T08:00:00Z");
    EXPECT_EQ(copies[0]["status"], "Scheduled");
    EXPECT_EQ(next_event(), Json({{"type", "roster.copy"}, {"count", 1}, {"target_date", target}}));
}

}  // namespace
}  // namespace teskar::test
