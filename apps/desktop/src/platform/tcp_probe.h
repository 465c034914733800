#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

namespace teskar::desktop {

class TcpProbe {
  public:
    virtual ~TcpProbe() = default;
    // True when a TCP connection to the IPv4 `address` and `port` is made within `timeout`;
    // the connection is closed at once.
    virtual bool connect_with_timeout(std::string_view address, std::uint16_t port,
                                      std::chrono::milliseconds timeout) = 0;
};

}  // namespace teskar::desktop
