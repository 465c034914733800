#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>
#include <vector>

#include "support/raw_tcp.hpp"

// Many clients sending at once, from one thread.
namespace teskar::test {

// Sends `request` (head and body, as given) on `connections` connections at once, reading
// as it sends, as clients that watch for an early answer do: a connection stops sending
// once its answer came whole (through the body its Content-Length gives) or the service
// closed or reset it. The answers in connection order, each empty where none came before
// `patience` passed without progress on any connection.
std::vector<RawAnswer> send_at_once(int port, std::string_view request, std::size_t connections,
                                    std::chrono::milliseconds patience);

}  // namespace teskar::test
