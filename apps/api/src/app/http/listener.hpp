#pragma once

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/http/connection_context.hpp"
#include "app/http/server_traits.hpp"

// Our own accepting of connections, handed to RESTinio one by one. RESTinio's acceptor
// stops for good after a single failed accept (EMFILE once the descriptors run out)
// and lets connections take every descriptor; this one keeps a budget and retries.
namespace teskar::api::http {

// Connections that may be open at once with `open_files` descriptors: each may hold
// one more (a file it sends), and the service keeps a reserve for its database, logs,
// backups and mail. At least one.
std::size_t connection_budget_for(std::size_t open_files);

class Listener;
class HeadRules;
class ConnectionRegistry;

// Counts the open connections against their budget. Connections report their end to
// it, so it must outlive the event loop that runs them.
class ConnectionBudget final
    : public restinio::connection_count_limits::impl::acceptor_callback_iface_t {
  public:
    using Limiter = restinio::connection_count_limit_types<ServerTraits>::limiter_t;

    explicit ConnectionBudget(std::size_t max_connections);

    Limiter& limiter() { return limiter_; }
    // The listener to ask for the next accept; nullptr once it is gone (when no loop
    // thread runs any more).
    void attach(Listener* listener);

  private:
    Listener* listener();
    void call_accept_now(std::size_t slot) noexcept override;
    void schedule_next_accept_attempt(std::size_t slot) noexcept override;

    std::mutex mutex_;
    Listener* listener_ = nullptr;
    Limiter limiter_;
};

// Accepts connections on one address while `budget` allows and starts RESTinio's
// handling of each, with a context that carries `rules` (connection_context.hpp), in
// `registry`, which makes room as the budget fills. A failed accept (descriptors or
// memory exhausted) is logged once, retried after a short pause, and logged again when
// accepting works once more. Must be destroyed before `loop`; `rules` and `registry`
// must outlive the connections.
class Listener {
  public:
    Listener(asio::io_context& loop, ConnectionBudget& budget, ConnectionRegistry& registry,
             const HeadRules& rules, restinio::server_settings_t<ServerTraits> settings);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Binds and listens, then accepts on `loop`. Throws std::system_error when the
    // address cannot be bound.
    void open(const std::string& host, std::uint16_t port);
    // Stops accepting; open connections go on. Any thread.
    void close();

  private:
    friend class ConnectionBudget;
    struct Connections;

    // With mutex_ held.
    void accept_locked();
    void accept_next_locked();
    void post_accept_next();
    void accepted(const asio::error_code& error);
    // A socket for the next connection, with its own context.
    void prepare_socket();

    asio::io_context& loop_;
    ConnectionBudget& budget_;
    ConnectionRegistry& registry_;
    const HeadRules& rules_;
    std::unique_ptr<Connections> connections_;
    ServerMessages messages_;
    std::mutex mutex_;
    asio::ip::tcp::acceptor acceptor_;
    std::shared_ptr<ConnectionContext> context_;  // of socket_
    asio::ip::tcp::socket socket_;
    asio::steady_timer retry_;
    bool failing_ = false;
};

}  // namespace teskar::api::http
