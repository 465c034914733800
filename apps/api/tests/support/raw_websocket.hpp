#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/raw_tcp.hpp"

// A WebSocket client on plain TCP, for frames no client library would send.
namespace teskar::test {

// One frame as a client sends it: `first` is the FIN, reserved and opcode bits, the
// payload masked (unless `masked` is false). `declared` is the payload length the header
// names, when it is not the payload's own (a header for a payload never sent).
std::string client_frame(std::uint8_t first, std::string_view payload, bool masked = true,
                         std::optional<std::uint64_t> declared = std::nullopt);

class RawWebSocket {
  public:
    // Connects and sends the upgrade request for `target`; throws std::runtime_error
    // unless the answer is 101.
    RawWebSocket(int port, const std::string& target);

    bool send(std::string_view bytes) { return tcp_.send_all(bytes); }
    TcpConnection& tcp() { return tcp_; }

    struct Frame {
        std::uint8_t opcode;
        std::string payload;
    };
    // The next frame from the server; nothing when none came in time or the connection
    // ended first.
    std::optional<Frame> next_frame(std::chrono::milliseconds timeout);
    // The code of the server's close frame, skipping the frames before it (-1 for a close
    // frame without a code); nothing when none came in time.
    std::optional<int> close_code(std::chrono::milliseconds timeout);

  private:
    TcpConnection tcp_;
    std::string received_;  // bytes read and not yet taken as frames
};

}  // namespace teskar::test
