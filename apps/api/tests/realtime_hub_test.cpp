// The hub and the operations socket route on a real server inside the test binary:
// broadcasts are triggered here directly.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/realtime/manager.hpp"
#include "app/realtime/operations_socket.hpp"
#include "support/in_process_server.hpp"
#include "support/service_process.hpp"
#include "support/test_app.hpp"
#include "support/ws_client.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using api::Json;
namespace realtime = api::realtime;
namespace http = api::http;

// Runs the hub and its socket route on a server inside the test process, so a test can call the
// hub directly and watch what real WebSocket clients receive. Clients connect through the
// fixture's join, which returns once the hub has counted them; a broadcast made after that must
// reach them. Sockets leave the hub at their own pace after a kill or a stall, so those tests poll
// its size through this helper, which checks every 10 ms until the timeout.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 3s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    // One last check at the deadline, for a condition that came true during the final sleep or a
    // timeout of zero.
    return condition();
}

// Tokens here are "user:<name>"; anything else is refused.
std::optional<realtime::SocketUser> test_users(const std::string& token) {
    // The prefix is five characters long, so "user:officer.kim" yields "officer.kim", while
    // "not-a-user" yields no user and is refused.
    if (!token.starts_with("user:")) return std::nullopt;
    return realtime::SocketUser{token.substr(5), std::nullopt};
}

// Holds the server and everything it refers to. Members are destroyed in reverse order, so the
// client loop goes first, then the server, then the routes and the hub.
class RealtimeHub : public ::testing::Test {
  protected:
    RealtimeHub() : hub_(8) {
        // The route has to be in the table before the server is built from it, which is why the
        // server is an optional filled in here rather than in the initializer list.
        realtime::mount_operations_socket(routes_, hub_, test_users, app_.clock());
        server_.emplace(routes_, app_.context());
    }

    // A greeted client of `user` that is in the hub.
    std::unique_ptr<WsClient> join(const std::string& user, bool reading = true) {
        // Taken before connecting, so the wait below can look for exactly one more socket. This
        // holds only while no other socket joins or leaves, so tests join their clients one after
        // another.
        const std::size_t before = hub_.size();
        auto client = std::make_unique<WsClient>(loop_, server_->port(),
                                                 "/api/v1/ws/operations?token=user:" + user,
                                                 WsClient::TextHandler{}, reading);
        EXPECT_TRUE(eventually([&] { return hub_.size() == before + 1; })) << user;
        // A client that does not read cannot report its greeting, so for it the hub's count is the
        // only sign of having joined.
        if (reading) {
            EXPECT_EQ(client->next_text(3s),
                      Json({{"type", "connected"}, {"username", user}}).dump());
        }
        return client;
    }

    TestApp app_;
    realtime::ConnectionManager hub_;  // outlives the server, whose sockets call back
    http::RouteTable routes_;
    std::optional<InProcessServer> server_;
    WsLoop loop_;
};

TEST_F(RealtimeHub, BroadcastReachesEverySocketWithTypeFirst) {
    auto first = join("officer.kim");
    auto second = join("officer.kim");
    auto other = join("dispatcher.ana");

    // The exact text is compared below, so the order of the keys matters as well as their values.
    // Two of the three sockets belong to one user, which shows that delivery goes by socket and
    // not by user name.
    const Json event{{"type", "dispatch.updated"}, {"entity_id", "DSP-1"}, {"status", "On Scene"}};
    hub_.broadcast(event);
    for (WsClient* client : {first.get(), second.get(), other.get()}) {
        const auto text = client->next_text(3s);
        ASSERT_TRUE(text);
        EXPECT_EQ(*text, R"({"type":"dispatch.updated","entity_id":"DSP-1","status":"On Scene"})");
    }
}

TEST_F(RealtimeHub, IncomingTextsAreDiscardedAndTheSocketStays) {
    auto client = join("officer.kim");
    client->send_text("ping");
    client->send_text("{\"type\":\"anything\"}");
    EXPECT_FALSE(client->next_text(500ms));
    EXPECT_FALSE(client->wait_for_close(0ms));

    hub_.broadcast({{"type", "report.created"}, {"entity_id", "RPT-1"}});
    // The next text is the broadcast itself, so no late answer to the earlier texts was queued
    // ahead of it.
    EXPECT_EQ(client->next_text(3s), R"({"type":"report.created","entity_id":"RPT-1"})");
}

TEST_F(RealtimeHub, KilledClientIsDroppedAndOthersGetTheNextEvents) {
    auto staying = join("officer.kim");
    auto killed = join("officer.lee");
    auto also_staying = join("dispatcher.ana");

    killed->kill();
    // The hub learns of the lost connection asynchronously; waiting here makes sure the events are
    // sent after the drop.
    ASSERT_TRUE(eventually([&] { return hub_.size() == 2; }));
    for (int i = 0; i < 3; ++i)
        hub_.broadcast({{"type", "gps.updated"}, {"entity_id", std::to_string(i)}});
    for (WsClient* client : {staying.get(), also_staying.get()}) {
        for (int i = 0; i < 3; ++i) {
            const auto text = client->next_text(3s);
            ASSERT_TRUE(text);
            EXPECT_EQ(Json::parse(*text)["entity_id"], std::to_string(i));
        }
    }
}

TEST_F(RealtimeHub, StalledSocketNeitherHoldsUpOthersNorStaysInTheHub) {
    auto reader = join("officer.kim");
    auto stalled = join("officer.lee", /*reading=*/false);

    // Frames large enough to fill the stalled socket's kernel buffers (a few MiB).
    const std::string payload(64 * 1024, 'x');
    // 600 events of 64 KiB come to 37.5 MiB, well beyond what the stalled socket's buffers take.
    constexpr int kEvents = 600;
    auto slowest_call = std::chrono::steady_clock::duration::zero();
    for (int i = 0; i < kEvents; ++i) {
        const auto started = std::chrono::steady_clock::now();
        hub_.broadcast(
            {{"type", "report.evidence"}, {"entity_id", std::to_string(i)}, {"note", payload}});
        // Times the broadcast call alone, leaving out the wait for the reader, and keeps the worst
        // of all the calls.
        slowest_call = std::max(slowest_call, std::chrono::steady_clock::now() - started);
        // The reader gets every event, in order, while the other socket is stuck.
        const auto text = reader->next_text(5s);
        ASSERT_TRUE(text) << "event " << i;
        ASSERT_EQ(Json::parse(*text)["entity_id"], std::to_string(i));
    }
    // A broadcast waiting on the stalled socket would wait for good; a busy machine's
    // scheduling delays stay far below this.
    EXPECT_LT(slowest_call, 2s) << "broadcast waited for a client";
    EXPECT_TRUE(eventually([&] { return hub_.size() == 1; })) << "stalled socket kept";
}

TEST_F(RealtimeHub, CloseUserClosesEverySocketOfThatUserOnly) {
    auto first = join("officer.kim");
    auto second = join("officer.kim");
    auto other = join("dispatcher.ana");

    // The return value counts the sockets closed: two for this user, and zero below for a name
    // with no sockets.
    EXPECT_EQ(hub_.close_user("officer.kim", realtime::kUnauthorizedCloseCode), 2u);
    EXPECT_EQ(first->wait_for_close(3s), 4401);
    EXPECT_EQ(second->wait_for_close(3s), 4401);
    EXPECT_EQ(hub_.size(), 1u);
    EXPECT_EQ(hub_.close_user("nobody", realtime::kUnauthorizedCloseCode), 0u);

    hub_.broadcast({{"type", "roster.bulk"}, {"count", 3}, {"status", "Scheduled"}});
    EXPECT_EQ(other->next_text(3s), R"({"type":"roster.bulk","count":3,"status":"Scheduled"})");
    // The broadcast has already reached the other user, so a text for the closed socket would have
    // had time to arrive.
    EXPECT_FALSE(first->next_text(200ms));
}

TEST_F(RealtimeHub, RefusedTokenIsClosedWith4401WithoutJoiningTheHub) {
    WsClient refused(loop_, server_->port(), "/api/v1/ws/operations?token=not-a-user");
    EXPECT_EQ(refused.wait_for_close(3s), 4401);
    // Sent after the close, so the zero count below covers both a greeting and a later event.
    hub_.broadcast({{"type", "report.created"}, {"entity_id", "RPT-2"}});
    EXPECT_EQ(refused.texts_received(), 0u);
    EXPECT_EQ(hub_.size(), 0u);
}

}  // namespace
}  // namespace teskar::test
