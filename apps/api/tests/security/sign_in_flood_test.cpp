// A flood of sign-ins by someone without an account: a bounded number waits for the
// hashing threads, the rest are told at once to come back later, and signed-in users
// meanwhile get their answers as quickly as ever.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "support/raw_tcp.hpp"
#include "support/system_fixture.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;

TEST(SignInFlood, BeyondTheWaitingBoundSignInsGet503AndOthersKeepTheirSpeed) {
    SystemService service;
    const int port = service.process().port();
    // A sample account with a real Argon2 hash: every attempt costs a full hash.
    const std::string body = R"({"username":"user1","password":"wrong-password"})";
    const std::string request =
        "POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: application/json\r\nConnection: close\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    ASSERT_EQ(service.get("/auth/me").status, 200);

    constexpr int kFlood = 1000;
    std::vector<TcpConnection> flood;
    flood.reserve(kFlood);
    for (int i = 0; i < kFlood; ++i) {
        flood.emplace_back(port);
        flood.back().send_all(request);
    }

    // Signed-in requests while the flood is being worked off.
    std::atomic<bool> measuring = true;
    std::vector<std::chrono::milliseconds> latencies;
    std::vector<long> statuses;
    std::thread reader([&] {
        for (int i = 0; i < 10 && measuring; ++i) {
            const auto started = std::chrono::steady_clock::now();
            statuses.push_back(service.get("/auth/me").status);
            latencies.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started));
            std::this_thread::sleep_for(200ms);
        }
    });

    std::map<int, int> answered;
    for (TcpConnection& connection : flood) {
        const RawAnswer answer{connection.read_until_closed(120s)};
        ++answered[answer.status()];
        if (answer.status() == 503) {
            EXPECT_EQ(answer.header("Retry-After"), "1");
            EXPECT_EQ(
                answer.body(),
                R"({"detail":"The service is busy signing in other users. Try again shortly."})");
        }
    }
    measuring = false;
    reader.join();

    EXPECT_EQ(answered[401] + answered[503], kFlood) << "other answers: " << answered.size();
    EXPECT_GT(answered[503], kFlood / 2) << "the waiting sign-ins were not bounded";
    EXPECT_GE(answered[401], 1);
    ASSERT_FALSE(latencies.empty());
    for (std::size_t i = 0; i < latencies.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(statuses[i], 200);
        // The stall this guards against lasted for minutes.
        EXPECT_LT(latencies[i], 3s);
    }
}

}  // namespace
}  // namespace teskar::test
