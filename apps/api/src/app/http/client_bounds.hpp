#pragma once

#include <chrono>
#include <cstdint>

namespace teskar::api::http {

// How long and how much the server waits on its clients, so that slow or silent ones
// cannot hold its connections (connection_registry.hpp) and a client refused before it
// sent its body can still read the refusal (lingering_close.hpp).
struct ClientBounds {
    // A connection that sends no byte of a next request for this long is closed.
    std::chrono::milliseconds idle{std::chrono::seconds(60)};
    // A request's head must be whole this long after its first byte.
    std::chrono::milliseconds head{std::chrono::seconds(20)};
    // A body whose bytes stop coming for this long ends its connection.
    std::chrono::milliseconds body_stall{std::chrono::seconds(30)};
    // After an answer sent before the body was read, what the client still sends is read
    // and dropped for at most `linger`, until `linger_quiet` passes without a byte, and
    // at most `linger_bytes` (as Apache and nginx linger: 30 s, 5 s between reads).
    std::chrono::milliseconds linger{std::chrono::seconds(30)};
    std::chrono::milliseconds linger_quiet{std::chrono::seconds(5)};
    std::uint64_t linger_bytes = std::uint64_t{256} * 1024 * 1024;
};

}  // namespace teskar::api::http
