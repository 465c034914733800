// Fan-out of the realtime hub, the server and the clients (Boost.Beast) in this process
// on loopback:
// - latency: 1,000 connected sockets, 100 broadcasts one at a time, the time from each
//   broadcast to its receipt by the last socket (p50, p99), beside the same with one
//   socket (the baseline of the same run). Target: p99 under 50 ms.
// - burst: 1,000 reading sockets and 100 that never read, 2,000 broadcasts from 4
//   threads as fast as they go: frames delivered per second, and how many reading
//   sockets were closed (target: none, every one receiving every event).
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "app/app_resources.hpp"
#include "app/config/settings.hpp"
#include "app/http/server.hpp"
#include "app/realtime/manager.hpp"
#include "app/realtime/operations_socket.hpp"
#include "support/memory_credential_vault.hpp"
#include "support/service_process.hpp"
#include "support/ws_client.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace api = teskar::api;
namespace test = teskar::test;

// The burst connects the stalled sockets on top of these, 1,100 in all.
constexpr int kSockets = 1000;
// Also the number of receipt slots in `measure_fanout`: the event ids run from 0 to 99 and index
// them directly.
constexpr int kBroadcasts = 100;
constexpr int kClientLoops = 4;
constexpr int kStalledSockets = 100;
constexpr int kBurstEvents = 2000;
constexpr int kPublishers = 4;

// Lifts the soft limit to the hard one, which needs no extra privilege. Client and server ends
// both live in this process, so 1,100 connections take at least 2,200 descriptors.
void raise_open_file_limit() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

struct Percentiles {
    double p50_ms;
    double p99_ms;
};

// Takes a copy because it sorts. The index is rounded down: with 100 samples p50 is 0.50 * 99 =
// 49.5, so index 49, and p99 is 98.01, so index 98, the second largest. There must be at least one
// sample, as `size() - 1` wraps on an empty vector.
Percentiles percentiles(std::vector<Clock::duration> samples) {
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) {
        const auto index = static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1));
        return std::chrono::duration<double, std::milli>(samples[index]).count();
    };
    return {at(0.50), at(0.99)};
}

// Broadcasts one event at a time and waits until every socket has it.
Percentiles measure_fanout(api::realtime::ConnectionManager& hub, int port, int sockets) {
    // Declared before the clients, so that the loops outlive the clients that hold references to
    // them.
    std::vector<std::unique_ptr<test::WsLoop>> loops;
    for (int i = 0; i < kClientLoops; ++i) loops.push_back(std::make_unique<test::WsLoop>());

    // Counts receipts over all broadcasts and is never reset, so the wait below compares it with a
    // running total.
    std::atomic<int> received{0};
    std::vector<std::atomic<Clock::rep>> last_receipt(kBroadcasts);
    std::vector<std::unique_ptr<test::WsClient>> clients;
    for (int i = 0; i < sockets; ++i) {
        clients.push_back(std::make_unique<test::WsClient>(
            *loops[static_cast<std::size_t>(i % kClientLoops)], port,
            "/api/v1/ws/operations?token=bench", [&](const std::string& text) {
                const auto now = Clock::now().time_since_epoch().count();
                // The search text is 13 characters long, so `at + 13` is the first digit of the
                // id. `stoi` stops at the closing quote: an id of "57" selects slot 57.
                const auto at = text.find("\"entity_id\":\"");
                if (at == std::string::npos) return;  // the greeting
                auto& slot =
                    last_receipt[static_cast<std::size_t>(std::stoi(text.substr(at + 13)))];
                // Raises the slot to the latest receipt time. Handlers on several loop threads can
                // race here; a failed exchange reloads `seen`, and the loop ends once the stored
                // time is no earlier than this one.
                for (auto seen = slot.load();
                     seen < now && !slot.compare_exchange_weak(seen, now);) {
                }
                // Counted only after the slot is updated, so once the broadcaster sees the full
                // count, the slot already holds the last receipt.
                ++received;
            }));
    }
    while (hub.size() < static_cast<std::size_t>(sockets)) std::this_thread::sleep_for(1ms);

    std::vector<Clock::duration> samples;
    // The next broadcast starts only when the current one has reached every socket, so samples do
    // not overlap. With 1,000 sockets, broadcast i = 2 waits for a count of 3,000.
    for (int i = 0; i < kBroadcasts; ++i) {
        const auto started = Clock::now();
        hub.broadcast({{"type", "bench.tick"}, {"entity_id", std::to_string(i)}});
        while (received.load() < (i + 1) * sockets) std::this_thread::yield();
        // The slot holds raw clock ticks since the epoch, so the start is brought to the same form
        // before subtracting.
        samples.push_back(Clock::duration(last_receipt[static_cast<std::size_t>(i)].load()) -
                          started.time_since_epoch());
    }
    // Drops the connections and waits for the hub to empty, so the next measurement counts only
    // its own sockets when it waits for them to join.
    clients.clear();
    while (hub.size() > 0) std::this_thread::sleep_for(1ms);
    return percentiles(samples);
}

struct Burst {
    double seconds;         // first broadcast to the last frame received
    long least, most;       // events per reading socket
    int readers_closed;     // reading sockets the server closed
    std::size_t hub_after;  // sockets in the hub once the burst is over
};

// `kPublishers` threads broadcast `kBurstEvents` events between them while `sockets`
// clients read and `kStalledSockets` never do.
Burst measure_burst(api::realtime::ConnectionManager& hub, int port, int sockets) {
    std::vector<std::unique_ptr<test::WsLoop>> loops;
    for (int i = 0; i < kClientLoops; ++i) loops.push_back(std::make_unique<test::WsLoop>());
    const std::string target = "/api/v1/ws/operations?token=bench";
    // Each counter has its own allocation because the handlers keep references to them while this
    // vector still grows.
    std::vector<std::unique_ptr<std::atomic<long>>> counts;
    std::atomic<Clock::rep> last_receipt{0};
    std::vector<std::unique_ptr<test::WsClient>> readers, stalled;
    for (int i = 0; i < sockets; ++i) {
        auto& count = *counts.emplace_back(std::make_unique<std::atomic<long>>(0));
        readers.push_back(std::make_unique<test::WsClient>(
            *loops[static_cast<std::size_t>(i % kClientLoops)], port, target,
            [&](const std::string& text) {
                // Other messages, such as the greeting, must not count towards the events or move
                // the last receipt time.
                if (text.find("\"bench.burst\"") == std::string::npos) return;
                ++count;
                last_receipt = Clock::now().time_since_epoch().count();
            },
            true, false));
    }
    // These share the loops and the target with the readers but have an empty handler, and their
    // first flag is false where the readers pass true.
    for (int i = 0; i < kStalledSockets; ++i)
        stalled.push_back(std::make_unique<test::WsClient>(
            *loops[static_cast<std::size_t>(i % kClientLoops)], port, target,
            test::WsClient::TextHandler{}, false, false));
    while (hub.size() < static_cast<std::size_t>(sockets + kStalledSockets))
        std::this_thread::sleep_for(1ms);

    // Taken once every reader and stalled socket is in the hub, so connecting is not part of the
    // measured time.
    const auto started = Clock::now();
    std::vector<std::thread> publishers;
    for (int p = 0; p < kPublishers; ++p)
        publishers.emplace_back([&, p] {
            // Each thread takes every fourth event from its own offset: thread 1 sends 1, 5, 9 up
            // to 1997. That is 500 events a thread, with no event sent twice and no shared
            // counter.
            for (int i = p; i < kBurstEvents; i += kPublishers)
                hub.broadcast({{"type", "bench.burst"},
                               {"entity_id", "officer" + std::to_string(i % 50)},
                               {"state", "Live"}});
        });
    for (auto& publisher : publishers) publisher.join();
    // Until every reader has every event, or none gains for two seconds.
    long last_total = -1;
    // Zeroed because `readers_closed` is only ever incremented.
    Burst burst{};
    while (true) {
        long total = 0;
        // Starts at the highest possible count so that `min` can only lower it; it is still 2,000
        // after the pass only if no reader is short.
        burst.least = kBurstEvents;
        burst.most = 0;
        for (const auto& count : counts) {
            total += count->load();
            burst.least = std::min(burst.least, count->load());
            burst.most = std::max(burst.most, count->load());
        }
        // The starting total of -1 can't match a real one, so at least one two-second wait passes
        // before a lack of progress ends the loop. This exit is what stops the wait when a closed
        // reader can no longer reach the full count.
        if (burst.least == kBurstEvents || total == last_total) break;
        last_total = total;
        std::this_thread::sleep_for(2s);
    }
    // Measured to the last receipt rather than to now, which keeps the two-second polling sleeps
    // out of the result.
    burst.seconds = std::chrono::duration<double>(Clock::duration(last_receipt.load()) -
                                                  started.time_since_epoch())
                        .count();
    // A zero timeout asks whether the socket has closed already. This and the hub size must be
    // read before the clients are cleared, since clearing them closes the connections.
    for (const auto& reader : readers)
        if (reader->wait_for_close(0ms)) ++burst.readers_closed;
    burst.hub_after = hub.size();
    readers.clear();
    stalled.clear();
    while (hub.size() > 0) std::this_thread::sleep_for(1ms);
    return burst;
}

}  // namespace

int main() {
    // Must come before any sockets are opened, as the fan-out needs more descriptors than a common
    // default soft limit allows.
    raise_open_file_limit();
    // The server needs the shared parts; the sockets use a hub of their own.
    const api::Settings settings = api::build_settings(
        {{{"database_url", "sqlite:///:memory:"}, {"jwt_secret", "ws-fanout-bench-signing-key"}}});
    const api::AppResources resources(settings,
                                      {std::make_shared<api::MemoryCredentialVault>(), nullptr});
    api::realtime::ConnectionManager hub;
    api::http::RouteTable routes;
    // The lookup ignores the token and returns the same user for each connection, so token checks
    // add nothing to the figures.
    api::realtime::mount_operations_socket(
        routes, hub,
        [](const std::string&) {
            return std::optional<api::realtime::SocketUser>(api::realtime::SocketUser{"bench", {}});
        },
        api::system_clock());

    const int port = test::free_port();
    api::http::ServerControl control;
    // `serve` occupies its thread until stopped, so its callback fulfils this promise to tell the
    // main thread that clients may connect.
    std::promise<void> listening;
    std::thread server([&] {
        api::http::ServerOptions options;
        options.port = static_cast<std::uint16_t>(port);
        api::http::serve(
            routes, resources.context(), options, [&] { listening.set_value(); }, &control);
    });
    listening.get_future().wait();

    // The baseline runs first on the same hub and server; each measurement leaves the hub empty
    // for the next.
    const Percentiles one = measure_fanout(hub, port, 1);
    const Percentiles many = measure_fanout(hub, port, kSockets);
    const Burst burst = measure_burst(hub, port, kSockets);
    // The server thread uses the routes, resources and hub by reference, so it is stopped and
    // joined while they are still alive.
    control.stop();
    server.join();

    std::printf("broadcast to last receipt, %d broadcasts\n", kBroadcasts);
    std::printf("  1 socket     : p50 %7.2f ms  p99 %7.2f ms (baseline)\n", one.p50_ms, one.p99_ms);
    std::printf("  %d sockets : p50 %7.2f ms  p99 %7.2f ms  (%.0fx / %.0fx the baseline)\n",
                kSockets, many.p50_ms, many.p99_ms, many.p50_ms / one.p50_ms,
                many.p99_ms / one.p99_ms);
    std::printf("  target p99 < 50 ms: %s\n", many.p99_ms < 50.0 ? "ok" : "MISSED");
    std::printf("burst of %d broadcasts from %d threads, %d reading + %d never-reading sockets\n",
                kBurstEvents, kPublishers, kSockets, kStalledSockets);
    // The frame count comes from the constants, 2,000 * 1,000 = 2,000,000, and leaves out the
    // stalled sockets.
    std::printf("  %.2f s to the last frame, %.0f frames/s delivered\n", burst.seconds,
                static_cast<double>(kBurstEvents) * kSockets / burst.seconds);
    std::printf(
        "  events per reading socket %ld..%ld of %d; reading sockets closed %d; "
        "%zu sockets left in the hub\n",
        burst.least, burst.most, kBurstEvents, burst.readers_closed, burst.hub_after);
    // Both conditions are needed: a reader could be closed after its last event, or stay open and
    // still have missed some.
    std::printf("  target every reader keeps its socket and every event: %s\n",
                burst.readers_closed == 0 && burst.least == kBurstEvents ? "ok" : "MISSED");
    return 0;
}
