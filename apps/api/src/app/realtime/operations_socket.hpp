#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/clock.hpp"
#include "app/datetime.hpp"
#include "app/http/route.hpp"
#include "app/realtime/manager.hpp"

namespace teskar::api::realtime {

inline constexpr const char* kOperationsSocketPath = "/api/v1/ws/operations";

// Who a socket's token names, and until when the socket may stay open.
struct SocketUser {
    std::string username;
    std::optional<DateTime> expires_at;
};

// The user of a token, or nothing when the token is refused. May block (database).
using SocketAuthenticator = std::function<std::optional<SocketUser>(const std::string& token)>;

// Registers the operations WebSocket: the `token` query parameter is required (403
// without it); a token `authenticate` refuses gets close code 4401 right after the
// upgrade; an accepted socket is greeted with "connected", joins `hub`, has its texts
// discarded and is closed with 4401 when its token expires by `clock`.
void mount_operations_socket(http::RouteTable& routes, ConnectionManager& hub,
                             SocketAuthenticator authenticate, const Clock& clock);

}  // namespace teskar::api::realtime
