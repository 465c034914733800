// The real teskar-api gives a burst's heap back once it rests: 16 clients read the whole
// dispatch history of 10,000 orders at once (each read allocates megabytes in small
// pieces on its worker, freed when the answer is written), then the service is left
// alone, and its resident memory falls back towards where it started.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/engine.hpp"
#include "app/json.hpp"
#include "support/api_client.hpp"
#include "support/dispatch_rows.hpp"
#include "support/http_client.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using api::Json;

constexpr int kOrders = 10'000;
constexpr int kClients = 16;

// Anonymous resident memory (the heap's share of VmRSS) of `pid`, in MiB.
long anonymous_rss_mib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("RssAnon:")) return std::stol(line.substr(8)) / 1024;
    return -1;
}

TEST(HeapReturn, AnIdleServiceGivesABurstsHeapBack) {
    TempDir folder;
    ServiceProcess service(
        ServiceOptions{folder.path() / "data", 0, {{"TESKAR_SEED_PASSWORD", kSamplePassword}}});
    ASSERT_TRUE(service.wait_until_healthy()) << service.standard_error();
    {
        api::db::Engine engine("sqlite:///" +
                               (folder.path() / "data" / "teskar_platform.db").string());
        std::vector<api::DispatchOrder> orders;
        const api::DateTime created = *api::parse_datetime("2026-01-01T08:00:00Z");
        for (int i = 0; i < kOrders; ++i)
            orders.push_back(order_row("DSP-20260101-" + std::to_string(10'000'000 + i),
                                       "Completed", created, "staff"));
        store_orders(engine, orders);
    }
    const Json sign_in = Json::parse(
        send_request({"POST",
                      service.url("/api/v1/auth/login"),
                      {"Content-Type: application/json"},
                      Json{{"username", "dispatcher"}, {"password", kSamplePassword}}.dump()})
            .body);
    const std::string authorization =
        "Authorization: Bearer " + sign_in.at("access_token").get<std::string>();
    const auto read = [&](const std::string& path) {
        return send_request({"GET", service.url("/api/v1" + path), {authorization}, ""});
    };
    ASSERT_EQ(read("/dispatch?limit=1").status, 200);
    const long rested_before = anonymous_rss_mib(service.pid());

    std::vector<std::thread> clients;
    std::atomic<int> failures{0};
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&] {
            for (int round = 0; round < 3; ++round)
                for (const char* path : {"/dispatch/export/csv", "/dispatch?limit=1000"})
                    if (read(path).status != 200) ++failures;
        });
    for (std::thread& client : clients) client.join();
    ASSERT_EQ(failures, 0);
    const long after_burst = anonymous_rss_mib(service.pid());
    // The fixture must grow the heap well beyond what a rested service holds.
    ASSERT_GT(after_burst - rested_before, 100) << rested_before << " → " << after_burst << " MiB";

    // Back below the middle of the burst's growth, within a generous deadline.
    const long bound = rested_before + (after_burst - rested_before) / 2;
    long now = after_burst;
    for (const auto deadline = std::chrono::steady_clock::now() + 30s;
         now > bound && std::chrono::steady_clock::now() < deadline;
         now = anonymous_rss_mib(service.pid()))
        std::this_thread::sleep_for(100ms);
    EXPECT_LE(now, bound) << "rested " << rested_before << " MiB, after the burst " << after_burst
                          << " MiB, 30 s later " << now << " MiB";
}

}  // namespace
}  // namespace teskar::test
