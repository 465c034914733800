/*
 * Takes the socket and its place in the connection budget out of a RESTinio connection, and posts
 * work to that connection's executor. Both functions cast the base handle to HttpConnection
 * unchecked, so they hold only for connections built with ServerTraits.
 */
#include "app/http/socket_takeover.hpp"

#include <asio/post.hpp>
#include <restinio/impl/connection.hpp>

#include "app/http/connection_context.hpp"
#include "app/http/connection_registry.hpp"

namespace teskar::api::http {
namespace {

using HttpConnection = restinio::impl::connection_t<ServerTraits>;

}  // namespace

std::optional<TakenSocket> take_socket(ConnectionContext& context) {
    const auto http = context.http.lock();
    if (!http || context.activity.phase() == ConnectionActivity::Phase::Taken) return std::nullopt;
    auto internals = static_cast<HttpConnection&>(*http).move_upgrade_internals();
    context.activity.enter(ConnectionActivity::Phase::Taken, ConnectionActivity::now());
    context.parse_failure_answered = true;
    if (context.registry) context.bodies.release_all(context.registry->bodies());
    // The phase is Taken by now, so a closed socket yields nothing here and on later calls; its
    // slot goes with `internals`.
    if (!internals.m_socket.is_open()) return std::nullopt;
    return TakenSocket{std::move(internals.m_socket), std::move(internals.m_lifetime_monitor)};
}

void post_to_connection(const std::shared_ptr<restinio::impl::connection_base_t>& http,
                        std::function<void()> work) {
    auto& connection = static_cast<HttpConnection&>(*http);
    // The captured `http` keeps the connection alive until the work has run.
    asio::post(connection.get_executor(), [http, work = std::move(work)] { work(); });
}

}  // namespace teskar::api::http
