// The hub and the operations socket route on a real server inside the test binary:
// broadcasts are triggered here directly.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <charconv>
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

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 3s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

// Tokens here are "user:<name>"; anything else is refused.
std::optional<realtime::SocketUser> test_users(const std::string& token) {
    if (!token.starts_with("user:")) return std::nullopt;
    return realtime::SocketUser{token.substr(5), std::nullopt};
}

class RealtimeHub : public ::testing::Test {
  protected:
    RealtimeHub() {
        realtime::mount_operations_socket(routes_, hub_, test_users, app_.clock());
        server_.emplace(routes_, app_.context());
    }

    // A greeted client of `user` that is in the hub.
    std::unique_ptr<WsClient> join(const std::string& user, bool reading = true) {
        const std::size_t before = hub_.size();
        auto client = std::make_unique<WsClient>(loop_, server_->port(),
                                                 "/api/v1/ws/operations?token=user:" + user,
                                                 WsClient::TextHandler{}, reading);
        EXPECT_TRUE(eventually([&] { return hub_.size() == before + 1; })) << user;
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
    EXPECT_EQ(client->next_text(3s), R"({"type":"report.created","entity_id":"RPT-1"})");
}

TEST_F(RealtimeHub, PingsGetTheirPongBetweenEvents) {
    auto client = join("officer.kim");
    hub_.broadcast({{"type", "report.created"}, {"entity_id", "RPT-1"}});
    client->ping("beat-1");
    EXPECT_EQ(client->next_pong(3s), "beat-1");
    // One ping at a time: the client sends the next once the last is answered.
    client->ping("");
    hub_.broadcast({{"type", "report.created"}, {"entity_id", "RPT-2"}});
    EXPECT_EQ(client->next_pong(3s), "");
    EXPECT_EQ(client->next_text(3s), R"({"type":"report.created","entity_id":"RPT-1"})");
    EXPECT_EQ(client->next_text(3s), R"({"type":"report.created","entity_id":"RPT-2"})");
}

TEST_F(RealtimeHub, KilledClientIsDroppedAndOthersGetTheNextEvents) {
    auto staying = join("officer.kim");
    auto killed = join("officer.lee");
    auto also_staying = join("dispatcher.ana");

    killed->kill();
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

    // Frames large enough to fill the stalled socket's kernel buffers (a few MiB) and
    // then its allowance in the service in a few hundred events.
    const std::string payload(64 * 1024, 'x');
    constexpr int kMostEvents = 3000;
    auto slowest_call = std::chrono::steady_clock::duration::zero();
    int sent = 0;
    while (hub_.size() == 2 && sent < kMostEvents) {
        const auto started = std::chrono::steady_clock::now();
        hub_.broadcast(
            {{"type", "report.evidence"}, {"entity_id", std::to_string(sent)}, {"note", payload}});
        slowest_call = std::max(slowest_call, std::chrono::steady_clock::now() - started);
        // The reader gets every event, in order, while the other socket is stuck.
        const auto text = reader->next_text(5s);
        ASSERT_TRUE(text) << "event " << sent;
        ASSERT_EQ(Json::parse(*text)["entity_id"], std::to_string(sent));
        ++sent;
    }
    // A broadcast waiting on the stalled socket would wait for good; a busy machine's
    // scheduling delays stay far below this.
    EXPECT_LT(slowest_call, 2s) << "broadcast waited for a client";
    EXPECT_TRUE(eventually([&] { return hub_.size() == 1; }))
        << "stalled socket kept after " << sent << " events of 64 KiB";
    hub_.broadcast({{"type", "report.created"}, {"entity_id", "after"}});
    EXPECT_EQ(reader->next_text(5s), R"({"type":"report.created","entity_id":"after"})");
}

// Frames whose payload length sits on each boundary of the header's length forms.
TEST_F(RealtimeHub, FramesOfEveryLengthFormArriveWhole) {
    auto client = join("officer.kim");
    const std::string empty_event = Json({{"type", "x"}, {"note", ""}}).dump();
    for (const std::size_t length : {std::size_t{125}, std::size_t{126}, std::size_t{127},
                                     std::size_t{65535}, std::size_t{65536}, std::size_t{70000}}) {
        SCOPED_TRACE(length);
        const Json event{{"type", "x"}, {"note", std::string(length - empty_event.size(), 'n')}};
        hub_.broadcast(event);
        const auto text = client->next_text(5s);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->size(), length);
        EXPECT_EQ(*text, event.dump());
    }
}

// Events of `publishers` threads, "<publisher>:<sequence>" in entity_id; a reader checks
// that each publisher's events come complete and in order.
struct CountingReader {
    static constexpr int kPublishers = 4;

    void take(const std::string& text) {
        const auto at = text.find(R"("entity_id":")");
        if (at == std::string::npos) return;  // the greeting
        const char* begin = text.data() + at + 13;
        const char* end = text.data() + text.size();
        int publisher = 0;
        long sequence = 0;
        auto parsed = std::from_chars(begin, end, publisher);
        parsed = std::from_chars(parsed.ptr + 1, end, sequence);
        if (publisher < 0 || publisher >= kPublishers || sequence != next[publisher]++)
            ++out_of_order;
        ++received;
    }

    std::array<long, kPublishers> next{};  // the client loop's thread only
    std::atomic<long> received{0};
    std::atomic<long> out_of_order{0};
    std::unique_ptr<WsClient> client;
};

class RealtimeFanOut : public RealtimeHub {
  protected:
    // `count` readers on `loop`, each calling `pause` before taking an event.
    void add_readers(WsLoop& loop, int count, const std::function<void()>& pause = {}) {
        for (int i = 0; i < count; ++i) {
            CountingReader& reader = *readers_.emplace_back(std::make_unique<CountingReader>());
            reader.client = std::make_unique<WsClient>(
                loop, server_->port(),
                "/api/v1/ws/operations?token=user:reader" + std::to_string(i),
                [&reader, pause](const std::string& text) {
                    if (pause) pause();
                    reader.take(text);
                },
                true, false);
        }
    }
    void add_never_reading(int count) {
        for (int i = 0; i < count; ++i)
            never_reading_.push_back(std::make_unique<WsClient>(
                loop_, server_->port(),
                "/api/v1/ws/operations?token=user:stuck" + std::to_string(i),
                WsClient::TextHandler{}, false, false));
    }
    // `events` gps.updated from each of the publisher threads; `interval` > 0 paces each.
    void publish(long events, std::chrono::microseconds interval = {}) {
        std::vector<std::thread> publishers;
        for (int p = 0; p < CountingReader::kPublishers; ++p)
            publishers.emplace_back([this, p, events, interval] {
                auto next = std::chrono::steady_clock::now();
                for (long i = 0; i < events; ++i) {
                    if (interval.count() > 0) std::this_thread::sleep_until(next += interval);
                    hub_.broadcast({{"type", "gps.updated"},
                                    {"entity_id", std::to_string(p) + ":" + std::to_string(i)},
                                    {"state", "Live"}});
                }
            });
        for (auto& publisher : publishers) publisher.join();
    }
    // Every reader has every event in order and its socket open, within a generous time.
    void expect_every_reader_has(long events) {
        const long expected = events * CountingReader::kPublishers;
        // Until each reader has everything or its socket has ended.
        EXPECT_TRUE(eventually(
            [&] {
                for (const auto& reader : readers_)
                    if (reader->received < expected && !reader->client->wait_for_close(0ms))
                        return false;
                return true;
            },
            120s));
        int closed = 0, short_of_events = 0, disordered = 0;
        for (const auto& reader : readers_) {
            closed += reader->client->wait_for_close(0ms).has_value();
            short_of_events += reader->received != expected;
            disordered += reader->out_of_order > 0;
        }
        EXPECT_EQ(closed, 0) << "readers closed by the service";
        EXPECT_EQ(short_of_events, 0) << "readers without every event once";
        EXPECT_EQ(disordered, 0) << "readers with lost or reordered events";
    }
    void wait_until_all_joined() {
        const std::size_t sockets = readers_.size() + never_reading_.size();
        ASSERT_TRUE(eventually([&] { return hub_.size() == sockets; }, 30s)) << hub_.size();
    }

    WsLoop second_loop_;  // outlives the clients on it
    std::vector<std::unique_ptr<CountingReader>> readers_;
    std::vector<std::unique_ptr<WsClient>> never_reading_;
};

// A burst far beyond any real rate, published from four threads at once: the readers
// keep up in the end, and sockets that never read are no reason to close anyone else.
TEST_F(RealtimeFanOut, BurstBesideNeverReadingSocketsClosesNoReader) {
    add_readers(loop_, 50);
    add_readers(second_loop_, 50);
    add_never_reading(20);
    wait_until_all_joined();

    constexpr long kEventsEach = 2500;
    publish(kEventsEach);
    expect_every_reader_has(kEventsEach);
}

// 3,000 events a second to 100 listeners for three seconds; a fifth of them read like a
// busy browser tab, stopping 30 ms after about 100 frames each (they share one thread,
// which stops for all of them), and fall behind for a while.
TEST_F(RealtimeFanOut, ReadersAtABrowsersPaceKeepTheirSocketsAtFullRate) {
    add_readers(loop_, 80);
    add_readers(second_loop_, 20, [frames = std::make_shared<std::atomic<long>>(0)] {
        if (++*frames % 2000 == 0) std::this_thread::sleep_for(30ms);
    });
    wait_until_all_joined();

    constexpr long kEventsEach = 3 * 3000 / CountingReader::kPublishers;
    publish(kEventsEach, std::chrono::microseconds(1'000'000 * CountingReader::kPublishers / 3000));
    expect_every_reader_has(kEventsEach);
}

TEST_F(RealtimeHub, CloseUserClosesEverySocketOfThatUserOnly) {
    auto first = join("officer.kim");
    auto second = join("officer.kim");
    auto other = join("dispatcher.ana");

    EXPECT_EQ(hub_.close_user("officer.kim", realtime::kUnauthorizedCloseCode), 2u);
    EXPECT_EQ(first->wait_for_close(3s), 4401);
    EXPECT_EQ(second->wait_for_close(3s), 4401);
    EXPECT_EQ(hub_.size(), 1u);
    EXPECT_EQ(hub_.close_user("nobody", realtime::kUnauthorizedCloseCode), 0u);

    hub_.broadcast({{"type", "roster.bulk"}, {"count", 3}, {"status", "Scheduled"}});
    EXPECT_EQ(other->next_text(3s), R"({"type":"roster.bulk","count":3,"status":"Scheduled"})");
    EXPECT_FALSE(first->next_text(200ms));
}

// A stream of events, each well inside the write window of the one before, then the
// socket closed: every event comes, in order, before the close frame.
TEST_F(RealtimeHub, EventsOfAStreamComeBeforeTheCloseThatEndsIt) {
    auto client = join("officer.kim");
    constexpr int kEvents = 20;
    for (int i = 0; i < kEvents; ++i) {
        hub_.broadcast({{"type", "gps.updated"}, {"entity_id", std::to_string(i)}});
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(hub_.close_user("officer.kim", realtime::kUnauthorizedCloseCode), 1u);
    for (int i = 0; i < kEvents; ++i) {
        const auto text = client->next_text(3s);
        ASSERT_TRUE(text) << "event " << i;
        EXPECT_EQ(Json::parse(*text)["entity_id"], std::to_string(i));
    }
    EXPECT_EQ(client->wait_for_close(3s), 4401);
}

// The server stopped while its sockets' writes wait for their window: it stops, and the
// clients see their connections end.
TEST_F(RealtimeHub, ServerStopsWhileWritesWaitForTheirWindow) {
    auto first = join("officer.kim");
    auto second = join("dispatcher.ana");
    for (int i = 0; i < 5; ++i) hub_.broadcast({{"type", "report.created"}, {"entity_id", "R"}});
    server_.reset();
    EXPECT_TRUE(first->wait_for_close(5s));
    EXPECT_TRUE(second->wait_for_close(5s));
}

TEST_F(RealtimeHub, RefusedTokenIsClosedWith4401WithoutJoiningTheHub) {
    WsClient refused(loop_, server_->port(), "/api/v1/ws/operations?token=not-a-user");
    EXPECT_EQ(refused.wait_for_close(3s), 4401);
    hub_.broadcast({{"type", "report.created"}, {"entity_id", "RPT-2"}});
    EXPECT_EQ(refused.texts_received(), 0u);
    EXPECT_EQ(hub_.size(), 0u);
}

}  // namespace
}  // namespace teskar::test
