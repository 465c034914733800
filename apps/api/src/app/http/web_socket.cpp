/*
 * Builds the wire bytes of a frame once, in the Frame constructor, and keeps them in a shared
 * constant string together with the size of the header before the payload.
 */
#include "app/http/web_socket.hpp"

namespace teskar::api::http {
namespace {

constexpr std::uint8_t kFinal = 0x80;
constexpr std::size_t kLongestHeader = 10;

// RFC 6455 5.2: lengths up to 125 in the second byte, then 126 and two bytes, or 127
// and eight bytes, in network order.
std::string encode(Frame::Opcode opcode, std::string_view payload) {
    std::string wire;
    wire.reserve(kLongestHeader + payload.size());
    wire.push_back(static_cast<char>(kFinal | static_cast<std::uint8_t>(opcode)));
    const std::uint64_t length = payload.size();
    auto append_big_endian = [&](std::uint64_t value, int bytes) {
        // Highest byte first: 300 is 0x012C, so with two bytes, shift 8 gives 0x01 and shift 0
        // gives 0x2C.
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
            wire.push_back(static_cast<char>((value >> shift) & 0xFF));
    };
    if (length < 126) {
        wire.push_back(static_cast<char>(length));
    } else if (length <= 0xFFFF) {
        wire.push_back(static_cast<char>(126));
        append_big_endian(length, 2);
    } else {
        wire.push_back(static_cast<char>(127));
        append_big_endian(length, 8);
    }
    wire.append(payload);
    return wire;
}

}  // namespace

// header_size_ is computed from wire_, so wire_ must stay declared before it. A 300-byte payload
// makes 304 bytes of wire, hence a header of 4.
Frame::Frame(Opcode opcode, std::string_view payload)
    : wire_(std::make_shared<const std::string>(encode(opcode, payload))),
      header_size_(wire_->size() - payload.size()) {}

}  // namespace teskar::api::http
