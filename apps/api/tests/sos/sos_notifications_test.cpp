// What an emergency sends: the events a real WebSocket client receives from the real
// server, and the pushes the local HTTPS push server receives, in this process so
// that the test's clock and certificate apply.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/push_device.hpp"
#include "app/services/net/tls_trust.hpp"
#include "app/services/push/push.hpp"
#include "support/http_client.hpp"
#include "support/https_server.hpp"
#include "support/in_process_server.hpp"
#include "support/test_app.hpp"
#include "support/ws_client.hpp"

namespace teskar::test {
namespace {

using namespace api;
using namespace std::chrono_literals;

constexpr const char* kPushPath = "/--/api/v2/push/send";
// The quarter second makes the fraction visible in both renderings the tests compare: the event
// ends in "+00:00", the HTTP answer in "Z".
const DateTime kStart = *parse_datetime("2025-03-01T12:00:00.250000Z");
constexpr const char* kPushAnswer = R"({"data":[{"status":"ok","id":"ticket-1"}]})";

// Tokens differ only in the username, so sorted messages come out in username order and a token
// serves as the prefix that picks out one user's pushes.
std::string phone_of(const std::string& username) {
    return "ExponentPushToken[" + username + "-phone-000000]";
}

// Runs the app behind an in-process server, with a local HTTPS server standing in for the push
// service and the dispatcher listening on the operations WebSocket. A test acts through call(),
// then reads events from listener_ and push requests from push_server_. gtest builds a new fixture
// for each test, so request counts start from zero.
class SosNotifications : public ::testing::Test {
  protected:
    SosNotifications() : push_server_(HttpsAnswer{200, kPushAnswer}) {
        // The variable is process-wide: its old value is kept for the destructor, and it is
        // cleared before the app is built so that the caller's environment does not steer the
        // tests.
        if (const char* old = std::getenv(kPushSimulationVariable)) old_simulation_ = old;
        ::unsetenv(kPushSimulationVariable);
        // Lets the push client accept the local server's test certificate; this too is
        // process-wide and undone in the destructor.
        trust_only_ca_file(test_certificate().ca_file);
        app_.emplace(Backend::Sqlite, std::map<std::string, std::string>{
                                          {"push_service_url", push_server_.url(kPushPath)}});
        // Set before seeding, so that the seeding already runs at the known time.
        app_->clock().set(kStart);
        app_->seed();
        db::Session session(app_->engine());
        // Two command users and the raiser have phones; the admin's is switched off.
        for (const char* owner : {"dispatcher", "manager", "staff", "user1"}) {
            PushDevice device;
            device.username = owner;
            device.expo_push_token = phone_of(owner);
            // user1 keeps an inactive device, so a push that ignored the flag would show up as an
            // extra message in the raise test.
            device.active = std::string(owner) != "user1";
            session.add(device);
        }
        session.commit();
        server_.emplace(app_->application().routes(), app_->context());
        listener_ = std::make_unique<WsClient>(
            loop_, server_->port(), "/api/v1/ws/operations?token=" + token("dispatcher"));
        // Takes the greeting off the queue; otherwise a test's first next_text() would return it
        // instead of the event.
        EXPECT_TRUE(listener_->next_text(5s));  // "connected"
    }
    // The client goes before the server it is connected to, then the process-wide trust and
    // variable are put back for later tests. A variable that was unset stays unset.
    ~SosNotifications() override {
        listener_.reset();
        server_.reset();
        trust_system_roots();
        if (old_simulation_) ::setenv(kPushSimulationVariable, old_simulation_->c_str(), 1);
    }

    std::string token(const std::string& username) const {
        return app_->token_for(username, username == "user1" ? "admin" : username);
    }
    // `method` on /api/v1`path` over the socket.
    HttpResponse call(const std::string& method, const std::string& path,
                      const std::string& username, const Json& body = Json::object()) const {
        return send_request(
            {method,
             "http://127.0.0.1:" + std::to_string(server_->port()) + "/api/v1" + path,
             {"Authorization: Bearer " + token(username), "Content-Type: application/json"},
             body.dump()});
    }
    // A wrong status is recorded without ending the test, and the body is parsed either way; a
    // body that is not JSON makes parse() throw, which also fails the test.
    Json answer(long status, const HttpResponse& response) const {
        EXPECT_EQ(response.status, status) << response.body;
        return Json::parse(response.body);
    }
    // The messages of the push requests received so far, as sorted (to, title, body, data).
    std::vector<std::string> pushes() const {
        // A request body is an array, so one request can add several messages: a raise gives two.
        // Sorting makes the result independent of arrival order.
        std::vector<std::string> messages;
        for (const ReceivedRequest& request : push_server_.requests())
            for (const Json& message : Json::parse(request.body)) {
                EXPECT_EQ(message["sound"], "default");
                EXPECT_EQ(message["priority"], "high");
                messages.push_back(
                    message["to"].get<std::string>() + " | " + message["title"].get<std::string>() +
                    " | " + message["body"].get<std::string>() + " | " + message["data"].dump());
            }
        std::sort(messages.begin(), messages.end());
        return messages;
    }

    // Declared before app_, which is given its URL, so it is destroyed after the app.
    TestHttpsServer push_server_;
    std::optional<std::string> old_simulation_;
    std::optional<TestApp> app_;
    std::optional<InProcessServer> server_;
    // Passed to listener_, so it is declared before it and outlives it.
    WsLoop loop_;
    std::unique_ptr<WsClient> listener_;
};

TEST_F(SosNotifications, ARaiseIsBroadcastAndPushedToTheActiveCommandUsersOnce) {
    // With a latitude but no longitude the push says "Location pending", while the event still
    // carries 40.25 and null. The blanks around the note are expected to be trimmed.
    const Json raised = answer(201, call("POST", "/mobile/sos", "staff",
                                         {{"latitude", 40.25}, {"note", " Help at gate "}}));
    const std::string id = raised["sos_id"];
    const auto event = listener_->next_text(5s);
    ASSERT_TRUE(event);
    Json expected = Json::object();
    expected["type"] = "sos.activated";
    expected["entity_id"] = id;
    expected["username"] = "staff";
    expected["status"] = "Active";
    expected["created_at"] = "2025-03-01T12:00:00.250000+00:00";
    expected["site"] = "";
    expected["post_assignment"] = "";
    expected["current_dispatch_id"] = "";
    expected["latitude"] = 40.25;
    expected["longitude"] = nullptr;
    expected["accuracy_meters"] = nullptr;
    expected["note"] = "Help at gate";
    EXPECT_EQ(*event, expected.dump());
    EXPECT_EQ(raised["created_at"], "2025-03-01T12:00:00.250000Z");
    // The push is awaited on its own, because the answer to the raise does not show that the push
    // server has received it yet.
    ASSERT_TRUE(push_server_.wait_for_requests(1));
    const std::string data = Json{{"url", "/sos"}, {"sos_id", id}, {"severity", "critical"}}.dump();
    EXPECT_EQ(pushes(), (std::vector<std::string>{phone_of("dispatcher") +
                                                      " | EMERGENCY SOS — staff | Location pending "
                                                      "· Open TESKAR command immediately. | " +
                                                      data,
                                                  phone_of("manager") +
                                                      " | EMERGENCY SOS — staff | Location pending "
                                                      "· Open TESKAR command immediately. | " +
                                                      data}));
    EXPECT_EQ(push_server_.requests().size(), 1u);  // one request for both phones

    // The second raise answers the same emergency and sends nothing.
    EXPECT_EQ(answer(201, call("POST", "/mobile/sos", "staff"))["sos_id"], id);
    // Silence can only be shown by waiting it out, so a passing run spends the full 300 ms here.
    EXPECT_FALSE(listener_->next_text(300ms));
    EXPECT_EQ(push_server_.requests().size(), 1u);
}

// Push requests add up across the test: 1 for the raise, 2 after the acknowledgement, 3 after the
// resolution, 4 after the second raise. The cancellation must leave that count alone.
TEST_F(SosNotifications, TheRaiserHearsOfAcknowledgementAndResolutionButNotOfCancellation) {
    {
        // Committed in its own scope before the raise, so that the alert finds a site and names it
        // instead of "Location pending".
        db::Session session(app_->engine());
        OfficerStatus staff = *session.get<OfficerStatus>(std::string("staff"));
        staff.site = "North Gate";
        session.update(staff);
        session.commit();
    }
    const std::string id = answer(201, call("POST", "/mobile/sos", "staff"))["sos_id"];
    ASSERT_TRUE(listener_->next_text(5s));
    ASSERT_TRUE(push_server_.wait_for_requests(1));
    const std::vector<std::string> raised = pushes();
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_NE(raised[0].find("| North Gate · Open TESKAR command immediately. |"),
              std::string::npos);

    answer(200, call("POST", "/mobile/sos/" + id + "/acknowledge", "dispatcher"));
    EXPECT_EQ(listener_->next_text(5s), R"({"type":"sos.acknowledged","entity_id":")" + id + "\"}");
    answer(200, call("POST", "/mobile/sos/" + id + "/resolve", "manager", {{"note", "done"}}));
    EXPECT_EQ(listener_->next_text(5s), R"({"type":"sos.resolved","entity_id":")" + id + "\"}");
    ASSERT_TRUE(push_server_.wait_for_requests(3));
    const std::string data = Json{{"url", "/sos"}, {"sos_id", id}}.dump();
    std::vector<std::string> all = pushes();
    std::vector<std::string> to_raiser;
    // The list still holds the command users' alerts, hence the filter. Sorting puts "SOS
    // acknowledged" before "SOS resolved", which gives the expected order.
    for (const std::string& push : all)
        if (push.starts_with(phone_of("staff"))) to_raiser.push_back(push);
    EXPECT_EQ(
        to_raiser,
        (std::vector<std::string>{
            phone_of("staff") +
                " | SOS acknowledged | dispatcher acknowledged your emergency alert. | " + data,
            phone_of("staff") +
                " | SOS resolved | manager marked your emergency alert resolved. | " + data}));

    // The first emergency is resolved, so this raise does not count as a repeat of it: it is
    // broadcast and pushed again.
    const std::string second = answer(201, call("POST", "/mobile/sos", "staff"))["sos_id"];
    ASSERT_TRUE(listener_->next_text(5s));
    ASSERT_TRUE(push_server_.wait_for_requests(4));
    const std::size_t requests = push_server_.requests().size();
    answer(200, call("POST", "/mobile/sos/" + second + "/cancel", "staff"));
    EXPECT_EQ(listener_->next_text(5s),
              R"({"type":"sos.cancelled","entity_id":")" + second + "\"}");
    EXPECT_EQ(push_server_.requests().size(), requests);
}

TEST_F(SosNotifications, AFailingPushServiceChangesNoAnswer) {
    const TestHttpsServer refusing(HttpsAnswer{503, R"({"errors":[{"code":"DOWN"}]})"});
    TestApp app(Backend::Sqlite, {{"push_service_url", refusing.url(kPushPath)}});
    app.seed();
    {
        // The fixture's phones were added to app_, so this second app needs a device of its own
        // before there is anything to push.
        db::Session session(app.engine());
        PushDevice device;
        device.username = "dispatcher";
        device.expo_push_token = phone_of("dispatcher");
        session.add(device);
        session.commit();
    }
    const auto raised =
        app.call("POST", "/api/v1/mobile/sos", app.token_for("staff", "staff"), "{}");
    EXPECT_EQ(raised.status, 201) << raised.body;
    EXPECT_EQ(refusing.requests().size(), 1u);
    const auto tested =
        app.call("POST", "/api/v1/mobile/devices/test", app.token_for("dispatcher", "dispatcher"));
    ASSERT_EQ(tested.status, 200) << tested.body;
    const Json result = Json::parse(tested.body);
    // The service's 503 becomes a count in a 200 answer: the one device is reported as failed,
    // with a text in "detail".
    EXPECT_EQ(result["sent"], 0);
    EXPECT_EQ(result["failed"], 1);
    EXPECT_TRUE(result["detail"].is_string());
}

TEST_F(SosNotifications, TheTestPushGoesToTheCallersActiveDevicesAndAnswersTheResult) {
    const Json result = answer(200, call("POST", "/mobile/devices/test", "staff"));
    // The push service's own answer is embedded as JSON under "response", not as a quoted string.
    EXPECT_EQ(result.dump(),
              std::string(R"({"sent":1,"failed":0,"response":)") + kPushAnswer + "}");
    EXPECT_EQ(pushes(),
              (std::vector<std::string>{phone_of("staff") +
                                        " | TESKAR notification test | Push notifications are "
                                        "connected to this device. | {\"url\":\"/(tabs)\"}"}));
}

}  // namespace
}  // namespace teskar::test
