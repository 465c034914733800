// A signed-in client that floods its operations socket with pings and never reads
// the pongs: the service cuts it off once its frames back up, its memory stays
// bounded while it happens and after, and it keeps serving everyone else.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "support/process_memory.hpp"
#include "support/raw_tcp.hpp"
#include "support/system_fixture.hpp"
#include "support/ws_client.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMebibyte = 1024 * 1024;

// A masked ping frame from a client with the largest payload a control frame may have.
std::string ping_frame() {
    std::string frame = {
        static_cast<char>(0x89), static_cast<char>(0x80 | 125), 0x11, 0x22, 0x33, 0x44};
    for (int i = 0; i < 125; ++i) frame += static_cast<char>('p' ^ "\x11\x22\x33\x44"[i % 4]);
    return frame;
}

TEST(SocketFlood, PingsNobodyReadsCutTheSocketOffAndMemoryStaysBounded) {
    SystemService service;
    const pid_t pid = service.process().pid();
    const std::string token =
        api::AccessTokens(shared_signing_key(), 480).create("staff", "staff", api::utc_now());
    const std::string target = "/api/v1/ws/operations?token=" + token;
    const std::size_t before = resident_bytes(pid);

    std::atomic<bool> flooding = true;
    std::atomic<std::size_t> peak = before;
    std::thread watcher([&] {
        while (flooding) {
            peak = std::max<std::size_t>(peak, resident_bytes(pid));
            std::this_thread::sleep_for(20ms);
        }
    });
    bool cut_off = false;
    {
        TcpConnection flood(service.process().port());
        ASSERT_TRUE(
            flood.send_all("GET " + target +
                           " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\nSec-WebSocket-Key: "
                           "dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"));
        ASSERT_NE(flood.read_until("\r\n\r\n", 5s).find(" 101 "), std::string::npos);
        // A send that blocks for 2 s ends the flood as well.
        const timeval send_timeout{2, 0};
        ::setsockopt(flood.descriptor(), SOL_SOCKET, SO_SNDTIMEO, &send_timeout,
                     sizeof send_timeout);
        std::string pings;
        for (int i = 0; i < 1000; ++i) pings += ping_frame();
        // Without a bound the pongs pile up at about 100 MB a second.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline && flood.send_all(pings)) {
        }
        cut_off = flood.peer_closed(5s);
    }
    // What the socket held is given back once the service has closed it.
    for (const auto settled = std::chrono::steady_clock::now() + 20s;
         resident_bytes(pid) >= before + 64 * kMebibyte &&
         std::chrono::steady_clock::now() < settled;)
        std::this_thread::sleep_for(20ms);
    flooding = false;
    watcher.join();
    const std::size_t after = resident_bytes(pid);

    EXPECT_TRUE(cut_off) << "the service kept taking pings from a socket that reads nothing";
    EXPECT_LT(peak - before, 64 * kMebibyte) << "peak " << peak << ", before " << before;
    EXPECT_LT(after, before + 64 * kMebibyte) << "after " << after << ", before " << before;

    // Everyone else is served as before.
    WsLoop loop;
    WsClient reader(loop, service.process().port(), target);
    EXPECT_EQ(reader.next_text(5s), R"({"type":"connected","username":"staff"})");
    EXPECT_EQ(service.get("/auth/me").status, 200);
}

}  // namespace
}  // namespace teskar::test
