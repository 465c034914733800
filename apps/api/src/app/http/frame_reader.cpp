/*
 * Reads client frames as a state machine whose state lives in the object, so a frame may be split
 * anywhere between calls. Header bytes are gathered one at a time and checked as soon as they tell
 * something, then the payload is counted down, and the end of the frame yields an event or
 * nothing. Control frames may come between the fragments of a message, so they leave the message's
 * state alone. A failure or a close frame stops the reader for good.
 */
#include "app/http/frame_reader.hpp"

#include <algorithm>

#include "app/text.hpp"

namespace teskar::api::http {
namespace {

// RFC 6455 5.2.
constexpr unsigned char kFinal = 0x80;
constexpr unsigned char kReservedBits = 0x70;
constexpr unsigned char kOpcodeBits = 0x0F;
constexpr unsigned char kMasked = 0x80;
constexpr unsigned char kLengthBits = 0x7F;
constexpr unsigned char kControlBit = 0x08;
constexpr std::size_t kMaskBytes = 4;
constexpr std::uint64_t kMaxControlPayload = 125;

// The control opcodes are those with kControlBit set.
enum Opcode : unsigned char {
    kContinuation = 0x0,
    kText = 0x1,
    kBinary = 0x2,
    kClose = 0x8,
    kPing = 0x9,
    kPong = 0xA,
};

// With the two first bytes and the mask key, a header is thus 6, 8 or 14 bytes long.
std::size_t length_bytes(unsigned char second) {
    const unsigned char length = second & kLengthBits;
    return length == 126 ? 2 : length == 127 ? 8 : 0;
}

// Codes a close frame may carry (RFC 6455 7.4; 1012-1014 registered since).
bool is_sendable_close_code(std::uint16_t code) {
    // 1004 to 1006 are left out: they are reserved and must not appear in a frame.
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) ||
           (code >= 3000 && code <= 4999);
}

}  // namespace

std::optional<FrameReader::Event> FrameReader::fail(std::uint16_t code) {
    done_ = true;
    return Event{Event::Kind::Fail, {}, code};
}

std::optional<FrameReader::Event> FrameReader::next(std::string_view& bytes) {
    while (!done_ && !bytes.empty()) {
        if (!header_done_) {
            header_[header_bytes_++] = static_cast<unsigned char>(bytes.front());
            bytes.remove_prefix(1);
            if (header_bytes_ < 2) continue;
            const std::size_t length_end = 2 + length_bytes(header_[1]);
            // A short length is complete at byte 2, so one check does for both. With a second byte
            // of 0xFE the checks come at bytes 2 and 4, and the header ends at 8.
            if (header_bytes_ == 2 || header_bytes_ == length_end) {
                if (auto event = begin_frame()) return event;
            }
            if (header_bytes_ == length_end + kMaskBytes) {
                header_done_ = true;
                // An empty frame must end here, or its event would wait until the client sent
                // another byte.
                if (payload_left_ == 0)
                    if (auto event = end_frame()) return event;
            }
            continue;
        }
        const std::size_t taken =
            static_cast<std::size_t>(std::min<std::uint64_t>(payload_left_, bytes.size()));
        // At most 125 bytes gather here, as begin_frame() has refused longer control frames.
        if (header_[0] & kControlBit) control_payload_.append(bytes.substr(0, taken));
        payload_left_ -= taken;
        bytes.remove_prefix(taken);
        if (payload_left_ == 0)
            if (auto event = end_frame()) return event;
    }
    return std::nullopt;
}

// Checks what the header tells so far: its first two bytes, then its length.
std::optional<FrameReader::Event> FrameReader::begin_frame() {
    const unsigned char opcode = header_[0] & kOpcodeBits;
    const bool control = opcode & kControlBit;
    const std::size_t length_end = 2 + length_bytes(header_[1]);
    if (header_bytes_ == 2) {
        if (header_[0] & kReservedBits) return fail(kProtocolError);  // no extension agreed
        if (!(header_[1] & kMasked)) return fail(kProtocolError);     // clients must mask
        if (control) {
            if (opcode != kClose && opcode != kPing && opcode != kPong) return fail(kProtocolError);
            if (!(header_[0] & kFinal) || (header_[1] & kLengthBits) > kMaxControlPayload)
                return fail(kProtocolError);
        } else {
            if (opcode != kContinuation && opcode != kText && opcode != kBinary)
                return fail(kProtocolError);
            // A continuation continues a message; a new message waits for the last to end.
            if ((opcode == kContinuation) != in_message_) return fail(kProtocolError);
        }
        // The longer length has not arrived yet; the second call goes on from here.
        if (length_end != 2) return std::nullopt;
    }
    std::uint64_t length = header_[1] & kLengthBits;
    if (length_end != 2) {
        length = 0;
        // The most significant byte comes first: 01 00 is 256. The top bit of an eight-byte length
        // must be zero.
        for (std::size_t i = 2; i < length_end; ++i) length = (length << 8) | header_[i];
        if (length >> 63) return fail(kProtocolError);
    }
    if (!control) {
        if (opcode != kContinuation) message_bytes_ = 0;
        // Subtracting cannot wrap, as message_bytes_ never passes the bound, while adding a huge
        // length could. After a fragment of 40000 bytes 25536 are left, so one of 30000 fails.
        if (length > kMaxMessageBytes - message_bytes_) return fail(kMessageTooBig);
        message_bytes_ += length;
        in_message_ = !(header_[0] & kFinal);
    }
    payload_left_ = length;
    control_payload_.clear();
    return std::nullopt;
}

std::optional<FrameReader::Event> FrameReader::end_frame() {
    const unsigned char opcode = header_[0] & kOpcodeBits;
    // The key is the last four bytes of the header, so it must be found before the count is reset.
    // The bytes themselves stay until the next frame overwrites them.
    const unsigned char* key = &header_[header_bytes_ - kMaskBytes];
    header_bytes_ = 0;
    header_done_ = false;
    if (!(opcode & kControlBit)) return std::nullopt;
    for (std::size_t i = 0; i < control_payload_.size(); ++i)
        control_payload_[i] = static_cast<char>(control_payload_[i] ^ key[i % kMaskBytes]);
    if (opcode == kPing) return Event{Event::Kind::Ping, std::move(control_payload_)};
    if (opcode == kClose) return close_event();
    return std::nullopt;  // a pong
}

// An empty payload is a valid close without a code. Otherwise the first two bytes are the code, so
// 03 E8 is 1000, and the rest is a reason that must be UTF-8.
std::optional<FrameReader::Event> FrameReader::close_event() {
    const std::string& payload = control_payload_;
    if (payload.size() == 1) return fail(kProtocolError);  // half a code
    if (payload.size() >= 2) {
        const auto code = static_cast<std::uint16_t>((static_cast<unsigned char>(payload[0]) << 8) |
                                                     static_cast<unsigned char>(payload[1]));
        if (!is_sendable_close_code(code)) return fail(kProtocolError);
        if (!is_utf8(std::string_view(payload).substr(2))) return fail(kInvalidPayload);
    }
    done_ = true;
    return Event{Event::Kind::Close, std::move(control_payload_)};
}

}  // namespace teskar::api::http
