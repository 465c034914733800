#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace soci {
class session;
}

namespace teskar::api::db {

struct PoolOptions {
    int pool_size = 5;      // connections kept open while idle
    int max_overflow = 10;  // extra connections allowed while all kept ones are busy
    std::chrono::seconds recycle_after{0};  // 0: connections are never recycled
    std::chrono::milliseconds checkout_timeout{30'000};
    bool check_before_use = true;  // a round trip before a pooled connection is handed out
};

class ConnectionPool;

// One connection taken from the pool; goes back when this is destroyed.
class PooledConnection {
  public:
    PooledConnection();
    PooledConnection(PooledConnection&& other) noexcept;
    PooledConnection& operator=(PooledConnection&& other) noexcept;
    ~PooledConnection();

    soci::session& session() const { return *session_; }
    // The connection is closed instead of returned (it failed in an unknown state).
    void discard() { reusable_ = false; }

  private:
    friend class ConnectionPool;
    PooledConnection(ConnectionPool* pool, std::unique_ptr<soci::session> session,
                     std::chrono::steady_clock::time_point opened);
    void release();

    ConnectionPool* pool_ = nullptr;
    std::unique_ptr<soci::session> session_;
    std::chrono::steady_clock::time_point opened_{};
    bool reusable_ = true;
};

// A bounded pool of connections: `pool_size` kept, `max_overflow` more on demand,
// old ones recycled, each checked before use (a dead one is replaced silently).
// Callers wait up to `checkout_timeout` when every connection is busy.
class ConnectionPool {
  public:
    using Opener = std::function<std::unique_ptr<soci::session>()>;
    using Checker = std::function<void(soci::session&)>;  // throws when the connection is dead

    ConnectionPool(Opener open, Checker check, PoolOptions options);
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // Throws DatabaseError when no connection can be opened or none is free in time.
    PooledConnection acquire();

    const PoolOptions& options() const { return options_; }
    // Connections open now, idle and checked out.
    int open_connections() const;

  private:
    friend class PooledConnection;
    struct Idle {
        std::unique_ptr<soci::session> session;
        std::chrono::steady_clock::time_point opened;
    };
    void give_back(std::unique_ptr<soci::session> session,
                   std::chrono::steady_clock::time_point opened, bool reusable);
    bool usable(Idle& idle) const;

    Opener open_;
    Checker check_;
    PoolOptions options_;
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<Idle> idle_;
    int checked_out_ = 0;
};

}  // namespace teskar::api::db
