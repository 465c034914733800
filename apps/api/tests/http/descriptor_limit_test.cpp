// When the process runs out of descriptors the service stops accepting only for as
// long as none is free: its connections stay within a budget below the limit, and a
// failed accept is retried instead of ending accepting for good.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "app/http/listener.hpp"
#include "app/probe_routes.hpp"
#include "app/security/tokens.hpp"
#include "support/http_client.hpp"
#include "support/in_process_server.hpp"
#include "support/raw_tcp.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"
#include "support/test_app.hpp"
#include "support/ws_client.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSigningKey = "descriptor-test-signing-key-0123456789abcdef";

// What the server writes to the standard error stream, readable while it writes.
class LockedLog : public std::stringbuf {
  public:
    std::string text() {
        std::lock_guard lock(mutex_);
        return str();
    }

  protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        std::lock_guard lock(mutex_);
        return std::stringbuf::xsputn(text, count);
    }
    int_type overflow(int_type character) override {
        std::lock_guard lock(mutex_);
        return std::stringbuf::overflow(character);
    }

  private:
    // Recursive: the stream buffer's own writing may call overflow.
    std::recursive_mutex mutex_;
};

// Waits until `log` holds `text`, for at most `limit`.
bool logged_within(LockedLog& log, const std::string& text, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (log.text().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::size_t open_descriptors() {
    std::size_t count = 0;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        while (::readdir(folder)) ++count;
        ::closedir(folder);
    }
    return count - 3;  // ".", ".." and the folder's own descriptor
}

bool answers_health(int port, std::chrono::milliseconds timeout) {
    const RawAnswer answer = raw_exchange(
        port, "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", timeout);
    return answer.status() == 200;
}

TEST(DescriptorLimit, BudgetLeavesRoomForFilesAndTheDatabase) {
    EXPECT_EQ(api::http::connection_budget_for(200), 36u);
    EXPECT_EQ(api::http::connection_budget_for(1024), 448u);
    EXPECT_EQ(api::http::connection_budget_for(1'048'576), 524'224u);
    EXPECT_EQ(api::http::connection_budget_for(100), 1u);
}

// As prlimit --nofile=200:200 would start it: more sockets than descriptors come and
// go, and /health answers again once they are gone.
TEST(DescriptorLimit, ServiceAnswersAgainAfterMoreSocketsThanDescriptors) {
    TempDir temp;
    ServiceOptions options{temp / "data", 0, {}, false};
    options.open_file_limit = {200, 200};
    ServiceProcess service(options);
    ASSERT_TRUE(service.wait_until_healthy()) << service.standard_error();
    const std::string limits = read_file("/proc/" + std::to_string(service.pid()) + "/limits");
    EXPECT_TRUE(std::regex_search(limits, std::regex("Max open files +200 +200 "))) << limits;

    {
        std::vector<TcpConnection> sockets;
        for (int i = 0; i < 260; ++i) sockets.emplace_back(service.port());
        // Half of them start a request and never finish it.
        for (std::size_t i = 0; i < sockets.size(); i += 2)
            sockets[i].send_all("GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        std::this_thread::sleep_for(500ms);
    }
    EXPECT_TRUE(answers_health(service.port(), 5s));
    EXPECT_TRUE(service.wait_until_healthy(5s));
    EXPECT_EQ(service.standard_error().find("cannot accept"), std::string::npos)
        << "the budget should have kept accepts within the limit";
}

// The common default soft limit of 1,024 is raised to the hard limit at start, so that
// a thousand open screens fit.
TEST(DescriptorLimit, AThousandSocketsFitUnderTheCommonDefaultLimit) {
    TempDir temp;
    ServiceOptions options{temp / "data", 0, {{"JWT_SECRET", kSigningKey}}, false};
    options.open_file_limit = {1024, 4096};
    ServiceProcess service(options);
    ASSERT_TRUE(service.wait_until_healthy()) << service.standard_error();
    const std::string limits = read_file("/proc/" + std::to_string(service.pid()) + "/limits");
    EXPECT_TRUE(std::regex_search(limits, std::regex("Max open files +4096 +4096 "))) << limits;

    const std::string target =
        "/api/v1/ws/operations?token=" +
        api::AccessTokens(kSigningKey, 480).create("staff", "staff", api::utc_now());
    WsLoop loop;
    std::vector<std::unique_ptr<WsClient>> screens;
    for (int i = 0; i < 1000; ++i)
        screens.push_back(std::make_unique<WsClient>(loop, service.port(), target));
    for (auto& screen : screens)
        ASSERT_EQ(screen->next_text(10s), R"({"type":"connected","username":"staff"})");
    EXPECT_TRUE(answers_health(service.port(), 5s));
    screens.clear();
    EXPECT_TRUE(answers_health(service.port(), 5s));
}

// Descriptors used up by something other than connections: accepting fails, is
// retried, and works again as soon as descriptors are free.
TEST(DescriptorLimit, FailedAcceptIsRetriedOnceDescriptorsAreFree) {
    TestApp app;
    api::http::RouteTable routes;
    api::mount_probe_routes(routes, app.settings());
    auto options = InProcessServer::default_options();
    options.max_connections = 1000;  // only the descriptor limit stops accepting here
    LockedLog messages;
    std::streambuf* standard_error = std::cerr.rdbuf(&messages);
    {
        InProcessServer server(routes, app.context(), options);
        rlimit original{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
        // Its loop runs, with everything it opens at start open already.
        ASSERT_TRUE(answers_health(server.port(), 30s));

        // Room for five descriptors, then clients until none is left: the clients' own sockets
        // share the limit, so the server is left with connections waiting and none to take
        // them with, whatever the order in which the two sides get their turns.
        rlimit tight = original;
        tight.rlim_cur = open_descriptors() + 5;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        std::vector<TcpConnection> clients;
        for (int i = 0; i < 20; ++i) {
            try {
                clients.emplace_back(server.port());
            } catch (const std::runtime_error&) {
                break;
            }
        }
        EXPECT_TRUE(logged_within(messages, "cannot accept connections", 30s));
        clients.clear();
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);

        EXPECT_TRUE(answers_health(server.port(), 30s)) << "accepting did not resume";
        EXPECT_TRUE(logged_within(messages, "accepting connections again", 30s));
    }
    std::cerr.rdbuf(standard_error);
    const std::string logged = messages.text();
    EXPECT_NE(logged.find("cannot accept connections (Too many open files); retrying"),
              std::string::npos)
        << logged;
    EXPECT_NE(logged.find("accepting connections again"), std::string::npos) << logged;
    // Logged once, not once per attempt.
    EXPECT_EQ(logged.find("cannot accept", logged.find("cannot accept") + 1), std::string::npos)
        << logged;
}

}  // namespace
}  // namespace teskar::test
