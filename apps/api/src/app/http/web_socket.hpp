#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace teskar::api::http {

// Bytes of frames one socket holds queued and not yet written, of every kind (events,
// pongs, closes). A peer that stops reading while it is sent events or sends pings is
// cut off past this, so that its queue cannot grow without bound. It is many seconds of
// events at the highest rates, so that a busy event loop, which delays every socket
// alike, never makes a reader look stalled; frames are shared between sockets, so a
// stalled socket mostly holds references to frames the others hold too.
inline constexpr std::size_t kMaxUnsentBytes = 4 * 1024 * 1024;

// One WebSocket frame as it goes on the wire, header included (server frames are not
// masked). Encoded once and shared, unchanged, by every socket it is sent to.
class Frame {
  public:
    enum class Opcode : std::uint8_t { Text = 0x1, Close = 0x8, Pong = 0xA };

    Frame(Opcode opcode, std::string_view payload);
    static Frame text(std::string_view payload) { return Frame(Opcode::Text, payload); }

    std::string_view payload() const { return std::string_view(*wire_).substr(header_size_); }
    const std::shared_ptr<const std::string>& wire() const { return wire_; }
    std::size_t size() const { return wire_->size(); }

  private:
    std::shared_ptr<const std::string> wire_;
    std::size_t header_size_;
};

// An upgraded WebSocket connection. Every operation may be called from any thread and
// none waits for the network.
class WebSocket {
  public:
    virtual ~WebSocket() = default;

    // Queues one text frame behind those queued before. False when the socket takes no
    // more frames: it has ended, or it has just been cut off for having more than
    // kMaxUnsentBytes unwritten.
    virtual bool send(const Frame& frame) = 0;
    // Sends a close frame with `code` after the frames queued and ends the connection;
    // later frames are refused.
    virtual void close(std::uint16_t code) = 0;
    // Closes with `code` at `deadline` unless the connection ended before.
    virtual void close_at(std::chrono::steady_clock::time_point deadline, std::uint16_t code) = 0;
};

}  // namespace teskar::api::http
