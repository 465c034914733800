// The bounds of the lingering close after an early refusal, through the real server with
// small bounds set in its options: a client that never stops sending is cut off once it
// sent the bound's bytes, or once the bound's time is over, and one that pauses longer
// than the quiet bound is cut off then; each has read its refusal first.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/in_process_server.hpp"
#include "support/raw_tcp.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMebibyte = 1024 * 1024;
constexpr auto kPatience = 60s;

// A sign-in announcing 1 GB: refused from its head.
const std::string kRefusedHead =
    "POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
    "application/json\r\nContent-Length: 1000000000\r\n\r\n";

struct Cut {
    RawAnswer answer;            // as read while sending
    std::size_t sent = 0;        // after the head, until a send failed
    Clock::duration lingered{};  // from the answer to the failed send
    bool cut = false;            // a send failed within the patience
};

// Sends the head, then `chunk` bytes every `pause` while it reads, until a send fails.
Cut keep_sending(int port, std::size_t chunk, std::chrono::milliseconds pause) {
    TcpConnection client(port);
    const timeval send_limit{static_cast<time_t>(kPatience.count()), 0};
    ::setsockopt(client.descriptor(), SOL_SOCKET, SO_SNDTIMEO, &send_limit, sizeof send_limit);
    Cut result;
    if (!client.send_all(kRefusedHead)) return result;
    const std::string bytes(chunk, 'x');
    const Clock::time_point give_up = Clock::now() + kPatience;
    Clock::time_point answered = Clock::now();
    while (Clock::now() < give_up) {
        pollfd readable{client.descriptor(), POLLIN, 0};
        if (::poll(&readable, 1, 0) > 0 && answer_length(result.answer.bytes) == 0) {
            char buffer[4096];
            const ssize_t got = ::recv(client.descriptor(), buffer, sizeof buffer, 0);
            if (got > 0) result.answer.bytes.append(buffer, static_cast<std::size_t>(got));
            if (answer_length(result.answer.bytes) > 0) answered = Clock::now();
        }
        const ssize_t sent = ::send(client.descriptor(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            result.cut = true;
            result.lingered = Clock::now() - answered;
            return result;
        }
        result.sent += static_cast<std::size_t>(sent);
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    return result;
}

TEST(LingeringClose, AClientThatKeepsSendingIsCutOffAtABound) {
    TestApp app;
    struct Case {
        std::string name;
        std::chrono::milliseconds linger, quiet;
        std::uint64_t bytes;
        std::size_t chunk;
        std::chrono::milliseconds pause;
    };
    const std::vector<Case> cases = {
        {"as fast as it can: the bytes' bound", 10min, 10min, 4 * kMebibyte, 64 * 1024, 0ms},
        {"slowly: the time's bound", 1s, 10min, 1024 * kMebibyte, 1024, 20ms},
        {"pausing: the quiet bound", 10min, 300ms, 1024 * kMebibyte, 1, 2s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = InProcessServer::default_options();
        options.client_bounds.linger = c.linger;
        options.client_bounds.linger_quiet = c.quiet;
        options.client_bounds.linger_bytes = c.bytes;
        InProcessServer server(app.application().routes(), app.context(), options);

        const Cut cut = keep_sending(server.port(), c.chunk, c.pause);
        EXPECT_EQ(cut.answer.status(), 413) << cut.answer.bytes.substr(0, 200);
        EXPECT_EQ(cut.answer.body(), R"({"detail":"The request body is too large"})");
        ASSERT_TRUE(cut.cut) << "still sending after " << cut.sent << " bytes";
        if (c.linger < 10min) {
            // Not cut off at once (the client sees the answer up to a pause late).
            EXPECT_GE(cut.lingered, c.linger / 2);
        }
        if (c.bytes < 1024 * kMebibyte) {
            // What the service read, and what the sockets' buffers took besides.
            EXPECT_GE(cut.sent, c.bytes);
            EXPECT_LT(cut.sent, c.bytes + 32 * kMebibyte);
        }
    }
}

}  // namespace
}  // namespace teskar::test
