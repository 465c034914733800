#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace teskar::api::http {

// Frames of one socket queued and not yet written, of every kind (events, pongs,
// closes): a peer that stops reading while it sends pings or is sent events is
// disconnected once this many wait, so its queue cannot grow without bound.
inline constexpr std::size_t kMaxUnsentFrames = 256;

// An upgraded WebSocket connection. Every operation may be called from any thread and
// none waits for the network.
class WebSocket {
  public:
    virtual ~WebSocket() = default;

    // Queues one text frame. `written` runs later, on the event loop, with true once
    // the frame is on the wire and false when it cannot be sent.
    virtual void send_text(std::string text, std::function<void(bool)> written = {}) = 0;
    // Sends a close frame with `code` and ends the connection; later frames are dropped.
    virtual void close(std::uint16_t code) = 0;
    // Closes with `code` at `deadline` unless the connection ended before.
    virtual void close_at(std::chrono::steady_clock::time_point deadline, std::uint16_t code) = 0;
};

}  // namespace teskar::api::http
