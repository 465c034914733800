#pragma once

#include <optional>
#include <string>

#include "app/app_context.hpp"
#include "app/realtime/operations_socket.hpp"

namespace teskar::api::realtime {

// The user of an operations-socket token: signed with the service key, not expired,
// with a non-empty `sub` naming an existing active user (looked up in a read session
// of its own). Nothing for any other token; database errors pass to the caller.
std::optional<SocketUser> authenticate_socket_token(const AppContext& app,
                                                    const std::string& token);

}  // namespace teskar::api::realtime
