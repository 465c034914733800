#pragma once

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "app/http/body_budget.hpp"
#include "app/http/client_bounds.hpp"
#include "app/http/connection_activity.hpp"
#include "app/http/server_traits.hpp"

namespace restinio::impl {
class connection_base_t;
}

// The server's open HTTP connections: the bound of the bodies they hold, the deadlines
// their clients are held to, and, when the open connections come near the connection
// budget (listener.hpp), the choice of which to close so that new clients are served.
// A connection with answers still to write is never closed for its client's slowness.
namespace teskar::api::http {

struct ConnectionContext;

class ConnectionRegistry {
  public:
    using Clock = ConnectionActivity::Clock;

    // `budget`: the connections that may be open at once; `held_bodies`: the bound of
    // bodies() in bytes.
    ConnectionRegistry(std::size_t budget, const ClientBounds& bounds, std::uint64_t held_bodies);
    ConnectionRegistry(const ConnectionRegistry&) = delete;
    ConnectionRegistry& operator=(const ConnectionRegistry&) = delete;

    const ClientBounds& bounds() const { return bounds_; }
    BodyBudget& bodies() { return bodies_; }

    // An accepted connection, whose context names its RESTinio connection. It leaves when
    // its context goes (so the registry must outlive every context it holds). Any thread.
    void add(ConnectionContext& context);
    void remove(ConnectionContext& context);

    // Closes the connections whose client is past a deadline of bounds(): no byte of a
    // next request within `idle`, a head not whole within `head`, a body without bytes
    // for `body_stall`.
    void close_overdue(Clock::time_point now);
    // Once the open connections pass the budget less a sixteenth, closes the connections
    // waiting on their client that have sent the least for the longest, down to the
    // budget less an eighth. Call after each accept (and now and then: a connection busy
    // then may wait on its client later).
    void make_room(Clock::time_point now);

  private:
    // Under the lock: marks `context` leaving and keeps its connection in `chosen`.
    void choose(ConnectionContext& context,
                std::vector<std::shared_ptr<restinio::impl::connection_base_t>>& chosen);
    // Outside the lock: each chosen connection's socket taken and closed on its strand.
    void close(std::vector<std::shared_ptr<restinio::impl::connection_base_t>> chosen);
    // On the strand of a chosen connection that turned out to have answers to write.
    void keep(ConnectionContext& context);

    const std::size_t crowded_;    // open connections that make room
    const std::size_t uncrowded_;  // what room is made down to
    const ClientBounds bounds_;
    BodyBudget bodies_;
    ServerMessages messages_;

    std::mutex mutex_;
    std::vector<ConnectionContext*> open_;
    std::size_t leaving_ = 0;  // of open_, chosen to be closed
    bool crowded_logged_ = false;
};

// Closes overdue connections and makes room (ConnectionRegistry) once a second, or more
// often for shorter deadlines, on `loop` while it runs. Must be destroyed before `loop`.
class ConnectionWatch {
  public:
    ConnectionWatch(asio::io_context& loop, ConnectionRegistry& registry);
    void start();

  private:
    void schedule();

    ConnectionRegistry& registry_;
    asio::steady_timer timer_;
};

}  // namespace teskar::api::http
