#pragma once

#include <asio/ip/tcp.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <restinio/all.hpp>

#include "app/http/server_traits.hpp"

// RESTinio closes a connection by shutting its socket down both ways at once, which
// resets a client still sending, and offers no way to close one from outside. The
// server takes the socket from it instead, as a WebSocket upgrade does, and ends the
// connection itself.
namespace teskar::api::http {

struct ConnectionContext;

struct TakenSocket {
    using Slot = restinio::connection_count_limit_types<ServerTraits>::lifetime_monitor_t;

    asio::ip::tcp::socket socket;
    Slot slot;  // the connection's place in the server's budget, held until this goes
};

// On the connection's strand, nothing being written on it: its socket with its place
// in the budget. RESTinio does nothing more with the connection (a request it read
// meanwhile is answered into a closed socket), the connection's bodies go back to the
// budget and its activity is Taken. Nothing when RESTinio's connection is gone, or its
// socket was taken or closed before.
std::optional<TakenSocket> take_socket(ConnectionContext& context);

// Runs `work` on the strand of RESTinio's connection `http`, where the connection's
// context is current_connection().
void post_to_connection(const std::shared_ptr<restinio::impl::connection_base_t>& http,
                        std::function<void()> work);

}  // namespace teskar::api::http
