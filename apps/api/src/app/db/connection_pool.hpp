#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/db/statement_cache.hpp"

namespace soci {
class session;
}

namespace teskar::api::db {

struct PoolOptions {
    int pool_size = 5;      // connections kept open while idle
    int max_overflow = 10;  // extra connections allowed while all kept ones are busy
    std::chrono::seconds recycle_after{0};  // 0: connections are never recycled
    std::chrono::milliseconds checkout_timeout{30'000};
    bool check_before_use = true;  // false: pooled connections are handed out unchecked
    // A connection idle this long gets a round trip before it is handed out; one used
    // more recently only a look without one, and the round trip if the look finds
    // anything amiss (a connection the server closed shows).
    std::chrono::milliseconds check_after_idle{5'000};
    // An extra connection given back stays open this long for the next caller, so a
    // steady load beyond `pool_size` does not open one per request; 0: closed at once.
    std::chrono::milliseconds overflow_idle_close{10'000};
};

// One open connection and the statements prepared on it.
struct OpenConnection {
    explicit OpenConnection(std::unique_ptr<soci::session> connection);
    ~OpenConnection();

    std::unique_ptr<soci::session> session;
    StatementCache statements;  // declared after the session: finalized before it closes
    std::chrono::steady_clock::time_point opened;
    std::chrono::steady_clock::time_point last_used;
};

class ConnectionPool;

// One connection taken from the pool; goes back when this is destroyed.
class PooledConnection {
  public:
    PooledConnection();
    PooledConnection(PooledConnection&& other) noexcept;
    PooledConnection& operator=(PooledConnection&& other) noexcept;
    ~PooledConnection();

    soci::session& session() const { return *connection_->session; }
    // The statements kept prepared on this connection; they go with it.
    StatementCache& statements() const { return connection_->statements; }
    // The connection is closed instead of returned (it failed in an unknown state).
    void discard() { reusable_ = false; }

  private:
    friend class ConnectionPool;
    PooledConnection(ConnectionPool* pool, std::unique_ptr<OpenConnection> connection);
    void release();

    ConnectionPool* pool_ = nullptr;
    std::unique_ptr<OpenConnection> connection_;
    bool reusable_ = true;
};

// How a pooled connection is found dead before it is handed out.
struct ConnectionChecks {
    std::function<void(soci::session&)> round_trip;   // throws when the connection is dead
    std::function<bool(soci::session&)> looks_alive;  // no round trip; false: a round trip decides
};

// A bounded pool of connections: `pool_size` kept, `max_overflow` more on demand
// (closed after `overflow_idle_close` unused), old ones recycled, each checked before use (a dead
// one is replaced silently): with a round trip after `check_after_idle`, else by a look without
// one. A connection's kept statements live and die with it. Callers wait up to `checkout_timeout`
// when every connection is busy.
class ConnectionPool {
  public:
    using Opener = std::function<std::unique_ptr<soci::session>()>;

    ConnectionPool(Opener open, ConnectionChecks checks, PoolOptions options);
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Throws DatabaseError when no connection can be opened or none is free in time.
    PooledConnection acquire();
    // A connection idle in the pool right now, or nothing: never opens one and never
    // waits (an idle one found dead is closed, and nothing is answered).
    std::optional<PooledConnection> try_acquire();

    const PoolOptions& options() const { return options_; }
    // Connections open now, idle and checked out.
    int open_connections() const;

  private:
    friend class PooledConnection;
    void give_back(std::unique_ptr<OpenConnection> connection, bool reusable);
    bool usable(OpenConnection& idle) const;
    // Closes the idle connections beyond `pool_size` once unused for long enough.
    void close_idle_overflow();

    Opener open_;
    ConnectionChecks checks_;
    PoolOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<OpenConnection>> idle_;  // oldest given back first
    int checked_out_ = 0;
    bool closing_ = false;
    std::condition_variable overflow_kept_;
    std::thread overflow_closer_;  // last: started once every other member is ready
};

}  // namespace teskar::api::db
