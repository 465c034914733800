// Fan-out of the realtime hub: 1,000 connected sockets, 100 broadcasts, the time from
// each broadcast to its receipt by the last socket (p50, p99). The baseline is the same
// with one socket, measured in the same run. Target: p99 under 50 ms.
// The server and the clients (Boost.Beast) run in this process on loopback.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "app/app_resources.hpp"
#include "app/http/server.hpp"
#include "app/realtime/manager.hpp"
#include "app/realtime/operations_socket.hpp"
#include "app/services/email/memory_credential_vault.hpp"
#include "app/settings.hpp"
#include "support/service_process.hpp"
#include "support/ws_client.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace api = teskar::api;
namespace test = teskar::test;

constexpr int kSockets = 1000;
constexpr int kBroadcasts = 100;
constexpr int kClientLoops = 4;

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
    std::vector<std::unique_ptr<test::WsLoop>> loops;
    for (int i = 0; i < kClientLoops; ++i) loops.push_back(std::make_unique<test::WsLoop>());

    std::atomic<int> received{0};
    std::vector<std::atomic<Clock::rep>> last_receipt(kBroadcasts);
    std::vector<std::unique_ptr<test::WsClient>> clients;
    for (int i = 0; i < sockets; ++i) {
        clients.push_back(std::make_unique<test::WsClient>(
            *loops[static_cast<std::size_t>(i % kClientLoops)], port,
            "/api/v1/ws/operations?token=bench", [&](const std::string& text) {
                const auto now = Clock::now().time_since_epoch().count();
                const auto at = text.find("\"entity_id\":\"");
                if (at == std::string::npos) return;  // the greeting
                auto& slot =
                    last_receipt[static_cast<std::size_t>(std::stoi(text.substr(at + 13)))];
                for (auto seen = slot.load();
                     seen < now && !slot.compare_exchange_weak(seen, now);) {
                }
                ++received;
            }));
    }
    while (hub.size() < static_cast<std::size_t>(sockets)) std::this_thread::sleep_for(1ms);

    std::vector<Clock::duration> samples;
    for (int i = 0; i < kBroadcasts; ++i) {
        const auto started = Clock::now();
        hub.broadcast({{"type", "bench.tick"}, {"entity_id", std::to_string(i)}});
        while (received.load() < (i + 1) * sockets) std::this_thread::yield();
        samples.push_back(Clock::duration(last_receipt[static_cast<std::size_t>(i)].load()) -
                          started.time_since_epoch());
    }
    clients.clear();
    while (hub.size() > 0) std::this_thread::sleep_for(1ms);
    return percentiles(samples);
}

}  // namespace

int main() {
    raise_open_file_limit();
    // The server needs the shared parts; the sockets use a hub of their own.
    const api::Settings settings = api::build_settings(
        {{{"database_url", "sqlite:///:memory:"}, {"jwt_secret", "ws-fanout-bench-signing-key"}}});
    const api::AppResources resources(settings,
                                      {std::make_shared<api::MemoryCredentialVault>(), nullptr});
    api::realtime::ConnectionManager hub;
    api::http::RouteTable routes;
    api::realtime::mount_operations_socket(
        routes, hub,
        [](const std::string&) {
            return std::optional<api::realtime::SocketUser>(api::realtime::SocketUser{"bench", {}});
        },
        api::system_clock());

    const int port = test::free_port();
    api::http::ServerControl control;
    std::promise<void> listening;
    std::thread server([&] {
        api::http::ServerOptions options;
        options.port = static_cast<std::uint16_t>(port);
        api::http::serve(
            routes, resources.context(), options, [&] { listening.set_value(); }, &control);
    });
    listening.get_future().wait();

    const Percentiles one = measure_fanout(hub, port, 1);
    const Percentiles many = measure_fanout(hub, port, kSockets);
    control.stop();
    server.join();

    std::printf("broadcast to last receipt, %d broadcasts\n", kBroadcasts);
    std::printf("  1 socket     : p50 %7.2f ms  p99 %7.2f ms (baseline)\n", one.p50_ms, one.p99_ms);
    std::printf("  %d sockets : p50 %7.2f ms  p99 %7.2f ms  (%.0fx / %.0fx the baseline)\n",
                kSockets, many.p50_ms, many.p99_ms, many.p50_ms / one.p50_ms,
                many.p99_ms / one.p99_ms);
    std::printf("  target p99 < 50 ms: %s\n", many.p99_ms < 50.0 ? "ok" : "MISSED");
    return 0;
}
