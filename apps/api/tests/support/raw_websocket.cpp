/*
 * Builds client WebSocket frames byte by byte and runs the client side of a connection over plain
 * TCP. The constructor does the upgrade, and whatever follows the answer's head stays in
 * received_, the buffer that both reading methods share. next_frame() cuts whole frames off its
 * front and reads from the socket only when none is complete; close_code() calls it until a close
 * frame turns up.
 */
#include "support/raw_websocket.hpp"

#include <stdexcept>

namespace teskar::test {
namespace {

constexpr char kMask[4] = {0x37, 0x5a, 0x11, 0x7c};

}  // namespace

std::string client_frame(std::uint8_t first, std::string_view payload, bool masked,
                         std::optional<std::uint64_t> declared) {
    const std::uint64_t length = declared.value_or(payload.size());
    const std::uint8_t mask_bit = masked ? 0x80 : 0;
    std::string frame(1, static_cast<char>(first));
    // The shortest form that holds the length: 5 fits the second byte, 300 becomes 126 then 0x01
    // 0x2C, and 65536 or more becomes 127 then eight bytes, highest first.
    if (length < 126) {
        frame += static_cast<char>(mask_bit | length);
    } else if (length <= 0xFFFF) {
        frame += static_cast<char>(mask_bit | 126);
        for (int shift = 8; shift >= 0; shift -= 8) frame += static_cast<char>(length >> shift);
    } else {
        frame += static_cast<char>(mask_bit | 127);
        for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>(length >> shift);
    }
    if (masked) frame.append(kMask, sizeof kMask);
    // Runs over the real payload, so a declared length changes the header and not the bytes sent.
    for (std::size_t i = 0; i < payload.size(); ++i)
        frame += masked ? static_cast<char>(payload[i] ^ kMask[i % 4]) : payload[i];
    return frame;
}

RawWebSocket::RawWebSocket(int port, const std::string& target) : tcp_(port) {
    tcp_.send_all(
        "GET " + target +
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    received_ = tcp_.read_until("\r\n\r\n", std::chrono::seconds(5));
    if (!received_.starts_with("HTTP/1.1 101 "))
        throw std::runtime_error("no upgrade: " + received_.substr(0, 200));
    // Only the head goes: frames that came in the same read must stay for next_frame().
    received_.erase(0, received_.find("\r\n\r\n") + 4);
}

std::optional<RawWebSocket::Frame> RawWebSocket::next_frame(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (received_.size() >= 2) {
            const auto first = static_cast<std::uint8_t>(received_[0]);
            std::uint64_t length = static_cast<std::uint8_t>(received_[1]) & 0x7F;
            std::size_t header = 2;
            if (length >= 126) {
                const std::size_t bytes = length == 126 ? 2 : 8;
                // Until these bytes have come, length stays 126 or 127, but header already counts
                // them, so the check below fails and more is read.
                if (received_.size() >= 2 + bytes) {
                    length = 0;
                    for (std::size_t i = 0; i < bytes; ++i)
                        length = (length << 8) | static_cast<std::uint8_t>(received_[2 + i]);
                }
                header += bytes;
            }
            // Subtracting avoids the overflow that header + length could have with a huge 64-bit
            // length.
            if (received_.size() >= header && received_.size() - header >= length) {
                Frame frame{static_cast<std::uint8_t>(first & 0x0F),
                            received_.substr(header, length)};
                received_.erase(0, header + length);
                return frame;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Checked after the buffer, so a frame already read is returned even when no time is left.
        if (left.count() <= 0) return std::nullopt;
        const std::string more = tcp_.read_some(left);
        if (more.empty()) return std::nullopt;
        received_ += more;
    }
}

std::optional<int> RawWebSocket::close_code(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (auto frame = next_frame(std::chrono::duration_cast<std::chrono::milliseconds>(
               deadline - std::chrono::steady_clock::now()))) {
        if (frame->opcode != 0x8) continue;
        if (frame->payload.size() < 2) return -1;
        // Highest byte first: 0x03 0xE8 gives 1000.
        return (static_cast<std::uint8_t>(frame->payload[0]) << 8) |
               static_cast<std::uint8_t>(frame->payload[1]);
    }
    return std::nullopt;
}

}  // namespace teskar::test
