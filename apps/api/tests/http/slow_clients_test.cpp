// Slow and silent clients against the real server: a connection that sends nothing, a
// head never finished and a body that stops are closed at their deadline, while a body
// that keeps coming, however slowly, is read; and when connections crowd the budget,
// those that sent the least for the longest are closed first, so that new clients are
// served, up to ten thousand connections dripping heads at a service whose budget is a
// fifth of that.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/security/tokens.hpp"
#include "support/dripping_clients.hpp"
#include "support/http_client.hpp"
#include "support/in_process_server.hpp"
#include "support/raw_tcp.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = 30s;

const std::string kHealth = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

std::string login_head(std::size_t length) {
    return "POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
           "application/json\r\nContent-Length: " +
           std::to_string(length) + "\r\n\r\n";
}

bool answers_health(int port) {
    return raw_exchange(port,
                        "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
                        kPatience)
               .status() == 200;
}

struct Ending {
    std::string received;     // before the service closed
    Clock::duration after{};  // from the first byte sent to the close
    bool closed = false;
};

// Sends `start`, then one byte every `drip` (none without), reading, until the service
// closes the connection or the patience runs out.
Ending send_until_closed(int port, const std::string& start, std::chrono::milliseconds drip) {
    TcpConnection client(port);
    Ending ending;
    const Clock::time_point began = Clock::now();
    if (!client.send_all(start)) return ending;
    Clock::time_point due = began + drip;
    while (Clock::now() - began < kPatience) {
        pollfd readable{client.descriptor(), POLLIN, 0};
        if (::poll(&readable, 1, 20) > 0) {
            char buffer[4096];
            const ssize_t got = ::recv(client.descriptor(), buffer, sizeof buffer, 0);
            if (got <= 0) {
                ending.closed = true;
                break;
            }
            ending.received.append(buffer, static_cast<std::size_t>(got));
        }
        if (drip.count() > 0 && Clock::now() >= due) {
            if (::send(client.descriptor(), "a", 1, MSG_NOSIGNAL) < 0) {
                ending.closed = true;
                break;
            }
            due += drip;
        }
    }
    ending.after = Clock::now() - began;
    return ending;
}

TEST(SlowClients, ConnectionsPastADeadlineAreClosedAndAProgressingBodyIsRead) {
    TestApp app;
    auto options = InProcessServer::default_options();
    options.client_bounds.idle = 1s;
    options.client_bounds.head = 1500ms;
    options.client_bounds.body_stall = 2s;
    InProcessServer server(app.application().routes(), app.context(), options);
    struct Case {
        std::string name, start;
        std::chrono::milliseconds drip;
        std::chrono::milliseconds deadline;
        int answered;  // the status read before the close; 0 for none
    };
    const std::vector<Case> cases = {
        {"silent after connecting", "", 0ms, options.client_bounds.idle, 0},
        {"idle after an answer", kHealth, 0ms, options.client_bounds.idle, 200},
        {"a head left unfinished", "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n", 0ms,
         options.client_bounds.head, 0},
        {"a head dripped past its deadline", "GET /health HTTP/1.1\r\nX-Drip: ", 100ms,
         options.client_bounds.head, 0},
        {"a body that stops", login_head(1000) + "{\"username\"", 0ms,
         options.client_bounds.body_stall, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ending ending = send_until_closed(server.port(), c.start, c.drip);
        ASSERT_TRUE(ending.closed) << "open after " << kPatience.count() << " s";
        // The deadline is checked on a coarse clock, a few milliseconds behind.
        EXPECT_GE(ending.after, c.deadline - 50ms);
        EXPECT_EQ(RawAnswer{ending.received}.status(), c.answered) << ending.received;
    }

    // A byte every 100 ms for twice the stall bound: read whole, and answered.
    TcpConnection client(server.port());
    const std::string body = R"({"username":"night.guard","password":"not the one"})";
    ASSERT_TRUE(client.send_all(login_head(body.size())));
    const Clock::time_point began = Clock::now();
    for (const char c : body) {
        ASSERT_TRUE(client.send_all(std::string(1, c)));
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_GT(Clock::now() - began, 2 * options.client_bounds.body_stall);
    const std::vector<RawAnswer> answer = client.read_answers(1, kPatience);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0].status(), 401) << answer[0].bytes;
}

// With a budget of 32 connections, room is made once 30 are open, down to 28.
TEST(SlowClients, UnderPressureTheConnectionsThatSentLeastForLongestGoFirst) {
    TestApp app;
    auto options = InProcessServer::default_options();
    options.max_connections = 32;
    // No deadline interferes.
    options.client_bounds.idle = options.client_bounds.head = options.client_bounds.body_stall =
        10min;
    InProcessServer server(app.application().routes(), app.context(), options);
    const int port = server.port();

    std::vector<TcpConnection> oldest, younger, senders;
    for (int i = 0; i < 10; ++i) oldest.emplace_back(port);
    // Answered after every connection before it was accepted; then the ten grow older.
    ASSERT_TRUE(answers_health(port));
    std::this_thread::sleep_for(300ms);
    for (int i = 0; i < 12; ++i) younger.emplace_back(port);
    // A body of 900 KB of 1 MB sent at once: more than the others sent, in less time.
    for (int i = 0; i < 8; ++i) {
        senders.emplace_back(port);
        ASSERT_TRUE(senders.back().send_all(login_head(1'000'000) + std::string(900'000, ' ')));
    }
    // Six more: past the budget unless room is made.
    for (int i = 0; i < 6; ++i) younger.emplace_back(port);
    ASSERT_TRUE(answers_health(port));

    // Room is made as each is accepted: the closes are on their way.
    std::size_t closed_oldest = 0;
    for (TcpConnection& connection : oldest)
        if (connection.peer_closed(2s)) ++closed_oldest;
    EXPECT_GE(closed_oldest, 6u);
    for (TcpConnection& connection : younger) EXPECT_FALSE(connection.peer_closed(100ms));
    for (TcpConnection& connection : senders) EXPECT_FALSE(connection.peer_closed(100ms));
    EXPECT_TRUE(answers_health(port));
}

// The service with 4,096 descriptors has room for 1,984 connections; ten thousand clients
// keep a head coming a byte a second (each opened again when closed).
TEST(SlowClients, TenThousandDrippedHeadsLeaveHealthAndSignedInReadsAnswering) {
    constexpr std::size_t kClients = 10'000;
    rlimit descriptors{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &descriptors), 0);
    ASSERT_GE(descriptors.rlim_max, kClients + 1000) << "the test needs its descriptors";
    const rlimit original = descriptors;
    descriptors.rlim_cur = descriptors.rlim_max;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &descriptors), 0);

    const std::string key = "slow-clients-test-signing-key-0123456789abcdef";
    TempDir temp;
    ServiceOptions service_options{temp / "data", 0, {{"JWT_SECRET", key}}, false};
    service_options.open_file_limit = {4096, 4096};
    ServiceProcess service(service_options);
    ASSERT_TRUE(service.wait_until_healthy()) << service.standard_error();
    const std::string bearer = "Authorization: Bearer " +
                               api::AccessTokens(key, 480).create("staff", "staff", api::utc_now());
    {
        DrippingClients drips(service.port(), kClients,
                              "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Drip: ", 1s);
        // Once the budget is crowded the service says so.
        const Clock::time_point deadline = Clock::now() + 60s;
        while (service.standard_error().find("near their budget") == std::string::npos &&
               Clock::now() < deadline)
            std::this_thread::sleep_for(100ms);
        ASSERT_NE(service.standard_error().find("near their budget"), std::string::npos)
            << "the clients never crowded the budget: " << drips.started() << " started";
        // And closes connections, which their clients open again.
        while (drips.closed() == 0 && Clock::now() < deadline) std::this_thread::sleep_for(100ms);
        ASSERT_GT(drips.closed(), 0u);
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            std::this_thread::sleep_for(300ms);
            EXPECT_EQ(http_get(service.url("/health")).status, 200);
            const HttpResponse me = http_get(service.url("/api/v1/auth/me"), {bearer});
            EXPECT_EQ(me.status, 200) << me.body;
        }
        EXPECT_GT(drips.started(), 4096u);
    }
    EXPECT_TRUE(service.wait_until_healthy(30s));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);
}

}  // namespace
}  // namespace teskar::test
