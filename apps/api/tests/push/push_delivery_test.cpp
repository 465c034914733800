/*
 * Runs push delivery from the database to the wire and checks the outcome as JSON. Users and their
 * devices are stored in a test database, a push looks up the active tokens of the named users,
 * posts them to a test HTTPS server, and the answer or failure comes back as sent and failed
 * counts. The token lookup runs on both database backends, the delivery tests on SQLite only.
 * Delivery depends on two settings that SetUp makes before a test body runs: the simulation
 * variable in the environment and the trusted certificate authority.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>
#include <tuple>

#include "app/db/schema.hpp"
#include "app/models/push_device.hpp"
#include "app/models/user.hpp"
#include "app/services/net/tls_trust.hpp"
#include "app/services/push/push.hpp"
#include "support/backend_fixtures.hpp"
#include "support/closed_port.hpp"
#include "support/db_test_database.hpp"
#include "support/https_server.hpp"

namespace teskar::api {
namespace {

using Strings = std::vector<std::string>;
using test::Backend;
using test::HttpsAnswer;
using test::TestHttpsServer;

constexpr const char* kPushPath = "/--/api/v2/push/send";
const std::string kAlicePhone = "ExponentPushToken[alice-phone-0001]";
const std::string kAliceTablet = "ExponentPushToken[alice-tablet-002]";
const std::string kAliceOld = "ExponentPushToken[alice-retired-03]";
const std::string kBobPhone = "ExponentPushToken[bob-phone-000004]";
const std::string kCarolOld = "ExponentPushToken[carol-retired-05]";

// alice: two active devices and a deactivated one; bob: one; carol: only a deactivated one.
void add_devices(db::Session& session) {
    for (const char* name : {"alice", "bob", "carol"}) {
        User user;
        user.username = name;
        user.password_hash = "unused";
        user.role = "staff";
        session.add(user);
    }
    // Alice's rows are split by bob's and her inactive device sits between them, so neither
    // insertion order nor position in the table gives away the right tokens.
    const std::vector<std::tuple<std::string, std::string, bool>> devices = {
        {"alice", kAlicePhone, true},  {"alice", kAliceOld, false}, {"bob", kBobPhone, true},
        {"alice", kAliceTablet, true}, {"carol", kCarolOld, false},
    };
    for (const auto& [owner, token, active] : devices) {
        PushDevice device;
        device.username = owner;
        device.expo_push_token = token;
        device.active = active;
        session.add(device);
    }
    // Without the commit the rows would be gone for the delivery tests, since SetUp drops its
    // session and push() opens another one.
    session.commit();
}

// Takes a copy, so the caller's list keeps its order. Sorting both sides makes a comparison
// independent of row order, yet duplicates stay in, so a token returned twice still fails.
Strings sorted(Strings values) {
    std::sort(values.begin(), values.end());
    return values;
}

class ActiveTokens : public ::testing::TestWithParam<Backend> {};

TEST_P(ActiveTokens, OnlyActiveDevicesOfTheNamedUsers) {
    TESKAR_REQUIRE_BACKEND(GetParam());
    test::TestDatabase database(GetParam(), test::Schema::AllTables);
    db::Session session(database.engine());
    add_devices(session);
    // Each pair is the names asked for and the tokens expected. Naming alice twice, beside a blank
    // name and carol, must still give her two active tokens once each, and blank or unknown names
    // or an empty list give no tokens rather than everyone's.
    const std::vector<std::pair<Strings, Strings>> cases = {
        {{"alice"}, {kAlicePhone, kAliceTablet}},
        {{"alice", "", "alice", "carol"}, {kAlicePhone, kAliceTablet}},
        {{"bob", "alice"}, {kAlicePhone, kAliceTablet, kBobPhone}},
        {{"carol"}, {}},
        {{"nobody"}, {}},
        {{"", ""}, {}},
        {{}, {}},
    };
    for (const auto& [names, tokens] : cases) {
        SCOPED_TRACE(::testing::PrintToString(names));
        EXPECT_EQ(sorted(active_tokens(session, names)), sorted(tokens));
    }
}

TESKAR_ON_BOTH_BACKENDS(Databases, ActiveTokens);

class PushDelivery : public ::testing::Test {
  protected:
    void SetUp() override {
        // The value is copied into a string before the variable is removed, because the pointer
        // from getenv need not stay valid after unsetenv.
        if (const char* old = std::getenv(kPushSimulationVariable)) old_simulation_ = old;
        ::unsetenv(kPushSimulationVariable);
        // The test server's certificate comes from this authority, so pushes to it can succeed,
        // while the case with an unknown authority has to fail.
        trust_only_ca_file(test::test_certificate().ca_file);
        db::Session session(database_.engine());
        add_devices(session);
    }
    void TearDown() override {
        trust_system_roots();
        if (old_simulation_) ::setenv(kPushSimulationVariable, old_simulation_->c_str(), 1);
    }

    // Opens its own session and builds a new PushService on every call, so two pushes can run on
    // different threads at once, as the test with the silent server needs.
    Json push(const std::string& url, const Strings& users) {
        db::Session session = db::Session(database_.engine());
        PushMessage message;
        message.title = "Dispatch D-104";
        message.body = "Alarm at Gate 3 · respond";
        message.data = {{"url", "/dispatch/D-104"}, {"dispatch_id", "D-104"}};
        return push_outcome_json(PushService(url).send_user_push(session, users, message));
    }

    test::TestDatabase database_{Backend::Sqlite, test::Schema::AllTables};
    // Empty when the variable was not set before the test, which is different from being set to an
    // empty text.
    std::optional<std::string> old_simulation_;
};

TEST_F(PushDelivery, OneRequestCarriesEveryMessageAndTheAnswerIsPassedOn) {
    const std::string answer =
        R"({"data":[{"status":"ok","id":"t-1"},{"status":"ok","id":"t-2"}]})";
    const TestHttpsServer server(HttpsAnswer{200, answer});

    const Json result = push(server.url(kPushPath), {"alice"});

    // Compared as text, so the order of the keys counts too. The server's answer reappears
    // unchanged under "response", and its two ok tickets give the 2 in "sent".
    EXPECT_EQ(result.dump(), R"({"sent":2,"failed":0,"response":)" + answer + "}");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, kPushPath);
    EXPECT_EQ(requests[0].headers["accept"], "application/json");
    EXPECT_EQ(requests[0].headers["content-type"], "application/json");
    const Json body = Json::parse(requests[0].body);
    ASSERT_TRUE(body.is_array());
    ASSERT_EQ(body.size(), 2u);
    // The order of the messages is left open; only the set of recipients is fixed.
    EXPECT_EQ(sorted({body[0]["to"].get<std::string>(), body[1]["to"].get<std::string>()}),
              sorted({kAlicePhone, kAliceTablet}));
    for (const Json& message : body) {
        Json expected = Json::object();
        // Copied from the message itself, because the recipients were checked above; the
        // comparison below is then about the other fields and the key order.
        expected["to"] = message["to"];
        expected["title"] = "Dispatch D-104";
        expected["body"] = "Alarm at Gate 3 · respond";
        expected["sound"] = "default";
        expected["priority"] = "high";
        expected["data"] = {{"url", "/dispatch/D-104"}, {"dispatch_id", "D-104"}};
        EXPECT_EQ(message.dump(), expected.dump());  // keys in this order
    }
}

TEST_F(PushDelivery, TicketsThatReportErrorsCountAsFailed) {
    struct Case {
        std::string answer;
        // Only the beginning of the expected outcome; the loop appends the answer and the closing
        // brace.
        std::string result;
    };
    // Alice has two active devices, so each push holds two messages. One ok and one error ticket
    // give 1 and 1, two error tickets give 0 and 2, and an answer without tickets counts both
    // messages as failed although its status is 200.
    const std::vector<Case> cases = {
        {R"({"data":[{"status":"ok","id":"t-1"},{"status":"error","message":"not registered","details":{"error":"DeviceNotRegistered"}}]})",
         R"({"sent":1,"failed":1,"response":)"},
        {R"({"data":[{"status":"error","message":"x"},{"status":"error","message":"y"}]})",
         R"({"sent":0,"failed":2,"response":)"},
        // Errors of the whole request, without tickets.
        {R"({"errors":[{"code":"PUSH_TOO_MANY_EXPERIENCE_IDS","message":"mixed projects"}]})",
         R"({"sent":0,"failed":2,"response":)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const TestHttpsServer server(HttpsAnswer{200, c.answer});
        EXPECT_EQ(push(server.url(kPushPath), {"alice"}).dump(), c.result + c.answer + "}");
    }
}

TEST_F(PushDelivery, RequestFailuresBecomeTheFailureRecord) {
    struct Case {
        std::string name;
        std::optional<HttpsAnswer> answer;  // nothing: no server on the port
        // Null only in the case without an answer, where no server is started and the pointer is
        // not followed.
        const test::TestCertificate* certificate;
        std::string reason;
    };
    const test::ClosedPort closed;
    const int closed_port = closed.port();
    // The unknown authority case would answer 200 with valid JSON, so the certificate alone can
    // make it fail.
    const std::vector<Case> cases = {
        {"refused status", HttpsAnswer{500, R"({"errors":["down"]})"}, &test::test_certificate(),
         "HTTP 500"},
        {"not JSON", HttpsAnswer{200, "<html>busy</html>"}, &test::test_certificate(), "not JSON"},
        {"certificate of an unknown CA", HttpsAnswer{200, "{}"}, &test::untrusted_certificate(),
         "certificate"},
        {"nothing listening", std::nullopt, nullptr, "port " + std::to_string(closed_port)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays empty for the case with nothing listening, and the URL then points to the closed
        // port.
        std::optional<TestHttpsServer> server;
        if (c.answer) server.emplace(*c.answer, *c.certificate);
        const std::string url =
            server ? server->url(kPushPath)
                   : "https://127.0.0.1:" + std::to_string(closed_port) + kPushPath;
        // Two devices of alice and one of bob make three messages, and a failed request counts all
        // three as failed.
        const Json result = push(url, {"alice", "bob"});
        ASSERT_EQ(result.size(), 3u);
        EXPECT_EQ(result["sent"], 0);
        EXPECT_EQ(result["failed"], 3);
        ASSERT_TRUE(result["detail"].is_string());
        const std::string detail = result["detail"];
        EXPECT_NE(detail.find(c.reason), std::string::npos) << detail;
        // Position 0 means the text starts this way, which fixes the key order while the wording
        // of the detail stays free.
        EXPECT_EQ(result.dump().find(R"({"sent":0,"failed":3,"detail":)"), 0u);
    }
}

TEST_F(PushDelivery, SilentServerFailsAfterTheTimeOutWithoutHoldingUpOthers) {
    // The third value makes this server take the request and hold back its answer.
    const TestHttpsServer silent(HttpsAnswer{200, "{}", true});
    const TestHttpsServer answering(HttpsAnswer{200, R"({"data":[{"status":"ok"}]})"});
    const auto started = std::chrono::steady_clock::now();
    // The async policy forces a thread of its own. A deferred call would start only at get(), and
    // the loop below would run into its deadline. The future is declared after both servers, so on
    // an early return it waits for the push before they are destroyed.
    auto waiting =
        std::async(std::launch::async, [&] { return push(silent.url(kPushPath), {"alice"}); });

    // Sent once the other push has reached its server and waits for an answer.
    for (const auto deadline = started + std::chrono::seconds(30); silent.requests().empty();) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the silent server got nothing";
        std::this_thread::yield();
    }
    EXPECT_EQ(push(answering.url(kPushPath), {"bob"})["sent"], 1);
    // Done while the silent server still holds the first push, which a queue would have
    // waited for.
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    const Json result = waiting.get();
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result["sent"], 0);
    EXPECT_EQ(result["failed"], 2);
    // Exactly one also means the push was not repeated after its time-out.
    EXPECT_EQ(silent.requests().size(), 1u);  // it did reach the server
    // A failure sooner than this would mean that the push gave up without waiting for the answer.
    EXPECT_GE(took, std::chrono::milliseconds(5500));
    // Well short of the 18 s a whole request may take: the answer's own time-out ended it.
    EXPECT_LT(took, std::chrono::seconds(15));
}

TEST_F(PushDelivery, NoActiveDeviceMeansNoRequest) {
    const TestHttpsServer server(HttpsAnswer{200, "{}"});
    // Three ways to end up without a token: only an inactive device, names that match nobody, and
    // no names at all.
    for (const Strings& users : {Strings{"carol"}, Strings{"nobody", ""}, Strings{}}) {
        SCOPED_TRACE(::testing::PrintToString(users));
        EXPECT_EQ(push(server.url(kPushPath), users).dump(),
                  R"({"sent":0,"failed":0,"detail":"No active push devices"})");
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(PushDelivery, SimulatedDeliverySendsNothing) {
    {
        db::Session session = db::Session(database_.engine());
        for (const char* token :
             {"ExponentPushToken[unit-test-dan-1]", "unit-test-token-for-dan-2"}) {
            User user;
            user.username = std::string("dan-") + token;
            user.password_hash = "unused";
            user.role = "staff";
            session.add(user);
            PushDevice device;
            device.username = user.username;
            // The active flag is left at its default, which has to count as active for these users
            // to reach the two simulated sends expected below.
            device.expo_push_token = token;
            session.add(device);
        }
        session.commit();
    }
    const Strings test_users = {"dan-ExponentPushToken[unit-test-dan-1]",
                                "dan-unit-test-token-for-dan-2"};
    const TestHttpsServer server(HttpsAnswer{200, R"({"data":[]})"});
    // One text serves every simulated case, because alice and the pair of test users both come to
    // two devices.
    const std::string simulated = R"({"sent":2,"failed":0,"detail":"Simulated test delivery"})";
    struct Case {
        std::optional<std::string> flag;
        Strings users;
        bool simulated;
    };
    // A flag of "1" or "TRUE" simulates even for alice's ordinary tokens. With the flag unset the
    // tokens decide, and "0" does not switch simulation on.
    const std::vector<Case> cases = {
        {"1", {"alice"}, true},
        {"TRUE", {"alice"}, true},
        {std::nullopt, test_users, true},
        // One real token among test tokens: sent for real.
        {std::nullopt, {test_users[0], "bob"}, false},
        {"0", {"alice"}, false},
    };
    // A running total, as all cases share one server: it stays 0 through the three simulated
    // cases, then goes to 1 and 2.
    std::size_t expected_requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag.value_or("(unset)") + " " + ::testing::PrintToString(c.users));
        // Has to come before push(), which builds the service that obeys the variable.
        c.flag ? ::setenv(kPushSimulationVariable, c.flag->c_str(), 1)
               : ::unsetenv(kPushSimulationVariable);
        const Json result = push(server.url(kPushPath), c.users);
        if (c.simulated) {
            EXPECT_EQ(result.dump(), simulated);
        } else {
            ++expected_requests;
            EXPECT_TRUE(result.contains("response")) << result.dump();
        }
        EXPECT_EQ(server.requests().size(), expected_requests);
    }
}

TEST_F(PushDelivery, DeviceTestGoesToTheCallersDevicesOnly) {
    const TestHttpsServer server(HttpsAnswer{200, R"({"data":[{"status":"ok"},{"status":"ok"}]})"});
    db::Session session = db::Session(database_.engine());
    const Json result =
        push_outcome_json(PushService(server.url(kPushPath)).send_test_push(session, "alice"));
    EXPECT_EQ(result["sent"], 2);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const Json body = Json::parse(requests[0].body);
    ASSERT_EQ(body.size(), 2u);
    for (const Json& message : body) {
        EXPECT_NE(message["to"], kBobPhone);
        EXPECT_EQ(message["title"], "TESKAR notification test");
        EXPECT_EQ(message["body"], "Push notifications are connected to this device.");
        // The raw string needs the delimiter j because its text contains a parenthesis followed by
        // a quote, which would end a plain one early.
        EXPECT_EQ(message["data"].dump(), R"j({"url":"/(tabs)"})j");
    }
}

}  // namespace
}  // namespace teskar::api
