#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace teskar::api::http {

// Close codes the server sends when a client breaks the protocol (RFC 6455 7.4.1).
inline constexpr std::uint16_t kProtocolError = 1002;
inline constexpr std::uint16_t kInvalidPayload = 1007;
inline constexpr std::uint16_t kMessageTooBig = 1009;

// Frames from a WebSocket client, read from its bytes as they arrive. The service reads
// no client text, so nothing of a data frame is kept: its payload is skipped as it
// passes. Only control frames (at most 125 bytes) are held, so a client costs this
// object and no more whatever it sends.
class FrameReader {
  public:
    // Data a client's message may carry, over all its fragments: clients send "ping".
    static constexpr std::uint64_t kMaxMessageBytes = 64 * 1024;

    struct Event {
        enum class Kind {
            Ping,   // `payload` wants its pong
            Close,  // the client's close frame; `payload` is its code and reason
            Fail,   // the client broke the protocol or a bound; close with `code`
        };
        Kind kind;
        std::string payload;
        std::uint16_t code = 0;
    };

    // The next event in `bytes`, which it consumes up to and including the frame that
    // makes it (all of them when none comes). After a Close or Fail nothing more is
    // read: every later call returns nothing and consumes nothing.
    std::optional<Event> next(std::string_view& bytes);

  private:
    std::optional<Event> fail(std::uint16_t code);
    // With the header complete: the event its frame ends in at once, if any.
    std::optional<Event> begin_frame();
    std::optional<Event> end_frame();
    std::optional<Event> close_event();

    // The frame being read.
    std::array<unsigned char, 14> header_{};
    std::size_t header_bytes_ = 0;
    bool header_done_ = false;
    std::uint64_t payload_left_ = 0;
    std::string control_payload_;  // of a control frame, unmasked when complete
    std::size_t mask_at_ = 0;      // where the mask key starts in header_

    // The data message the frames belong to.
    bool in_message_ = false;
    std::uint64_t message_bytes_ = 0;

    bool done_ = false;
};

}  // namespace teskar::api::http
