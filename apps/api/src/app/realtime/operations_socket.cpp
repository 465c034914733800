/*
 * Lets a client in by its token and keeps its socket in the hub until it ends. admit checks that a
 * token was sent; on_open has it authenticated, greets and joins the socket and sets its deadline;
 * on_close takes the socket out again.
 */
#include "app/realtime/operations_socket.hpp"

#include <chrono>

#include "app/events/realtime_events.hpp"

namespace teskar::api::realtime {
namespace {

// Carries the time left over to the steady clock, so that a later change of the system time does
// not move the deadline. An expiry 90 s after now gives steady now plus 90 s; a past expiry gives
// a point already gone.
std::chrono::steady_clock::time_point steady_deadline(const DateTime& expires_at, DateTime now) {
    const double seconds_left = expires_at.seconds_since(now);
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(seconds_left));
}

}  // namespace

void mount_operations_socket(http::RouteTable& routes, ConnectionManager& hub,
                             SocketAuthenticator authenticate, const Clock& clock) {
    http::SocketRoute route;
    route.path = kOperationsSocketPath;
    route.admit = [](const http::Request& request) {
        if (!request.query("token")) throw http::HttpError(403, "Missing token query parameter");
    };
    // hub and clock are captured by reference and must outlive the route.
    route.on_open = [&hub, &clock, authenticate = std::move(authenticate)](
                        const http::Request& request,
                        const std::shared_ptr<http::WebSocket>& socket) {
        // The dereference relies on admit having turned away requests without a token.
        const std::optional<SocketUser> user = authenticate(*request.query("token"));
        if (!user || user->username.empty()) {
            socket->close(kUnauthorizedCloseCode);
            return;
        }
        hub.connect(socket, user->username, events::connected(user->username));
        // A signed-out or expired user stops receiving events.
        if (user->expires_at)
            socket->close_at(steady_deadline(*user->expires_at, clock.now()),
                             kUnauthorizedCloseCode);
    };
    route.on_close = [&hub](const http::WebSocket& socket) { hub.disconnect(socket); };
    routes.add_socket(std::move(route));
}

}  // namespace teskar::api::realtime
