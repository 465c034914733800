// Frames a hostile or broken client sends on the operations socket of the real service:
// a refused token costs nothing of what follows it, a frame or message beyond the bound
// is closed from its header alone, and every breach of the protocol gets its close code.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/process_memory.hpp"
#include "support/raw_websocket.hpp"
#include "support/system_fixture.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMebibyte = 1024 * 1024;
constexpr std::size_t kBound = 64 * 1024;  // a client's message, all fragments together
constexpr auto kAnswered = 5s;             // generous: each answer is immediate

// Opcodes with the FIN bit (0x80) or without it.
constexpr std::uint8_t kText = 0x81;
constexpr std::uint8_t kTextFirstPart = 0x01;
constexpr std::uint8_t kContinuation = 0x00;
constexpr std::uint8_t kLastPart = 0x80;
constexpr std::uint8_t kClose = 0x88;
constexpr std::uint8_t kPing = 0x89;

std::string code(std::uint16_t value) {
    return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
}

class SocketFrames : public ::testing::Test {
  protected:
    std::string target(const std::string& token) const {
        return "/api/v1/ws/operations?token=" + token;
    }
    std::string valid_token() const {
        return api::AccessTokens(shared_signing_key(), 480)
            .create("staff", "staff", api::utc_now());
    }
    // A signed-in socket past its greeting.
    RawWebSocket greeted() const {
        RawWebSocket socket(service_.port(), target(valid_token()));
        const auto greeting = socket.next_frame(kAnswered);
        EXPECT_TRUE(greeting && greeting->opcode == 0x1) << "no greeting";
        return socket;
    }
    // A ping answered with its pong: the socket is still read.
    static void expect_alive(RawWebSocket& socket) {
        ASSERT_TRUE(socket.send(client_frame(kPing, "still there?")));
        const auto pong = socket.next_frame(kAnswered);
        ASSERT_TRUE(pong) << "no pong";
        EXPECT_EQ(pong->opcode, 0xA);
        EXPECT_EQ(pong->payload, "still there?");
    }
    pid_t pid() const { return service_.process().pid(); }

    SystemService service_;
};

// The token is checked before any frame is read: what a refused client sends next is
// never held, however large.
TEST_F(SocketFrames, ARefusedTokenIsClosedWith4401AndWhatFollowsCostsNothing) {
    const std::size_t before = resident_bytes(pid());
    ASSERT_TRUE(reset_peak_resident(pid()));
    RawWebSocket socket(service_.port(), target("garbage"));
    const std::string chunk(kMebibyte, 'x');
    std::size_t sent = 0;
    if (socket.send(client_frame(kText, "", true, 64 * kMebibyte)))
        while (sent < 64 * kMebibyte && socket.send(chunk)) sent += chunk.size();
    EXPECT_EQ(socket.close_code(kAnswered), 4401);
    EXPECT_TRUE(socket.tcp().peer_closed(kAnswered));
    EXPECT_LT(peak_resident_bytes(pid()), before + 10 * kMebibyte)
        << "before " << before << ", after sending " << sent << " bytes";
    EXPECT_EQ(http_get(service_.process().url("/health")).status, 200);
}

TEST_F(SocketFrames, AFrameOrMessageBeyondTheBoundIsClosedWith1009FromItsHeader) {
    const std::size_t before = resident_bytes(pid());
    ASSERT_TRUE(reset_peak_resident(pid()));
    struct Case {
        std::string name;
        std::string bytes;  // the header of a payload never sent, or whole frames
    };
    const std::string part(40 * 1024, 'p');
    const std::vector<Case> cases = {
        {"a header declaring 1 GiB", client_frame(kText, "", true, 1024 * kMebibyte)},
        {"a header declaring 2^62 bytes", client_frame(kText, "", true, 1ull << 62)},
        {"a header declaring one byte past the bound", client_frame(kText, "", true, kBound + 1)},
        {"a binary frame declaring 1 GiB", client_frame(0x82, "", true, 1024 * kMebibyte)},
        {"two fragments of 40 KiB",
         client_frame(kTextFirstPart, part) + client_frame(kLastPart | kContinuation, part)},
        {"fragments past the bound before the last",
         client_frame(kTextFirstPart, part) + client_frame(kContinuation, part)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawWebSocket socket = greeted();
        ASSERT_TRUE(socket.send(c.bytes));
        EXPECT_EQ(socket.close_code(kAnswered), 1009);
        EXPECT_TRUE(socket.tcp().peer_closed(kAnswered));
    }
    EXPECT_LT(peak_resident_bytes(pid()), before + 10 * kMebibyte);

    // At the bound a message is read (and dropped) like "ping"; a ping between the
    // fragments of a message is answered there.
    const std::string half(kBound / 2, 'h');
    const std::vector<std::pair<std::string, std::vector<std::string>>> within = {
        {client_frame(kText, std::string(kBound, 'w')), {}},
        {client_frame(kTextFirstPart, half) + client_frame(kLastPart | kContinuation, half), {}},
        {client_frame(kTextFirstPart, half) + client_frame(kPing, "between") +
             client_frame(kLastPart | kContinuation, half),
         {"between"}},
    };
    for (const auto& [bytes, pongs] : within) {
        RawWebSocket socket = greeted();
        ASSERT_TRUE(socket.send(bytes));
        for (const std::string& payload : pongs) {
            const auto pong = socket.next_frame(kAnswered);
            ASSERT_TRUE(pong) << "no pong";
            EXPECT_EQ(pong->payload, payload);
        }
        expect_alive(socket);
    }
}

TEST_F(SocketFrames, FramesThatBreakTheProtocolAreClosedWithTheirCode) {
    struct Case {
        std::string name;
        std::string bytes;
        int close_code;  // -1: a close frame without a code
    };
    const std::vector<Case> cases = {
        {"an unmasked frame", client_frame(kText, "ping", false), 1002},
        {"a reserved bit set", client_frame(0xC1, "ping"), 1002},
        {"a reserved data opcode", client_frame(0x83, "ping"), 1002},
        {"a reserved control opcode", client_frame(0x8B, ""), 1002},
        {"a ping of 126 bytes", client_frame(kPing, std::string(126, 'p')), 1002},
        {"a fragmented ping", client_frame(0x09, "ping"), 1002},
        {"a continuation with no message", client_frame(kLastPart, "ping"), 1002},
        {"a new message inside a fragmented one",
         client_frame(kTextFirstPart, "pi") + client_frame(kText, "ng"), 1002},
        {"a length with its top bit set", client_frame(kText, "", true, 1ull << 63), 1002},
        {"a close frame of one byte", client_frame(kClose, "\x03"), 1002},
        {"close code 1005 (never sent)", client_frame(kClose, code(1005)), 1002},
        {"close code 999", client_frame(kClose, code(999)), 1002},
        {"close code 5000", client_frame(kClose, code(5000)), 1002},
        {"a close reason that is not UTF-8", client_frame(kClose, code(1000) + "\xff\xfe"), 1007},
        // A valid close is answered with its own code, or with none.
        {"close 1000 with a reason", client_frame(kClose, code(1000) + "shift over"), 1000},
        {"close 4000", client_frame(kClose, code(4000)), 4000},
        {"close without a code", client_frame(kClose, ""), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawWebSocket socket = greeted();
        ASSERT_TRUE(socket.send(c.bytes));
        EXPECT_EQ(socket.close_code(kAnswered), c.close_code);
        EXPECT_TRUE(socket.tcp().peer_closed(kAnswered));
    }
    // Others are served as before.
    RawWebSocket socket = greeted();
    expect_alive(socket);
}

}  // namespace
}  // namespace teskar::test
