/*
 * Lends database connections to callers and takes them back through a move-only handle whose
 * destructor returns the connection. One mutex guards the idle list, the count of connections lent
 * out and the closing flag; opening, checking and closing connections happen outside it. Taking a
 * connection first reserves a slot in the count, so each path that fails afterwards must give that
 * slot back. A background thread sleeps until more connections are idle than the pool keeps, then
 * closes the oldest ones once their idle time is up.
 */
#include "app/db/connection_pool.hpp"

#include <soci/soci.h>

#include <utility>

#include "app/db/errors.hpp"

namespace teskar::api::db {

using Clock = std::chrono::steady_clock;

// A new connection counts as just used, so its idle time starts at opening. The statement cache
// needs the session, which is declared and therefore built first.
OpenConnection::OpenConnection(std::unique_ptr<soci::session> connection)
    : session(std::move(connection)),
      statements(*session),
      opened(Clock::now()),
      last_used(opened) {}

OpenConnection::~OpenConnection() = default;

PooledConnection::PooledConnection() = default;

PooledConnection::PooledConnection(ConnectionPool* pool, std::unique_ptr<OpenConnection> connection)
    : pool_(pool), connection_(std::move(connection)) {}

// Clearing the source's pool pointer makes its later release do nothing, so a connection goes back
// once.
PooledConnection::PooledConnection(PooledConnection&& other) noexcept
    : pool_(std::exchange(other.pool_, nullptr)),
      connection_(std::move(other.connection_)),
      reusable_(other.reusable_) {}

PooledConnection& PooledConnection::operator=(PooledConnection&& other) noexcept {
    if (this != &other) {
        // The connection held so far goes back first, with its own reusable flag, before both are
        // overwritten.
        release();
        pool_ = std::exchange(other.pool_, nullptr);
        connection_ = std::move(other.connection_);
        reusable_ = other.reusable_;
    }
    return *this;
}

PooledConnection::~PooledConnection() { release(); }

void PooledConnection::release() {
    if (pool_) pool_->give_back(std::move(connection_), reusable_);
    pool_ = nullptr;
}

ConnectionPool::ConnectionPool(Opener open, ConnectionChecks checks, PoolOptions options)
    : open_(std::move(open)),
      checks_(std::move(checks)),
      options_(options),
      overflow_closer_([this] { close_idle_overflow(); }) {}

ConnectionPool::~ConnectionPool() {
    {
        // Set under the mutex, so the closer cannot test the flag, miss the notification and then
        // sleep forever.
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    overflow_kept_.notify_one();
    overflow_closer_.join();
}

void ConnectionPool::close_idle_overflow() {
    std::unique_lock lock(mutex_);
    // Conditions are tested anew after every wait, since callers may have taken the front
    // connection meanwhile. With pool_size 5 and six idle, one is closed and the thread sleeps
    // again.
    while (!closing_) {
        if (static_cast<int>(idle_.size()) <= options_.pool_size) {
            overflow_kept_.wait(lock);
            continue;
        }
        // Callers take the newest idle connection, so the oldest is the first to close.
        const auto close_at = idle_.front()->last_used + options_.overflow_idle_close;
        if (Clock::now() < close_at) {
            overflow_kept_.wait_until(lock, close_at);
            continue;
        }
        std::unique_ptr<OpenConnection> unused = std::move(idle_.front());
        idle_.erase(idle_.begin());
        // Closing may take a while, so callers can use the pool meanwhile.
        lock.unlock();
        unused.reset();
        lock.lock();
    }
}

int ConnectionPool::open_connections() const {
    std::lock_guard lock(mutex_);
    return checked_out_ + static_cast<int>(idle_.size());
}

bool ConnectionPool::usable(OpenConnection& idle) const {
    const auto now = Clock::now();
    // Age counts from opening, however recently the connection was used.
    if (options_.recycle_after.count() > 0 && now - idle.opened >= options_.recycle_after)
        return false;
    if (!options_.check_before_use) return true;
    try {
        // A failed look falls through to the round trip, which then decides.
        if (now - idle.last_used < options_.check_after_idle && checks_.looks_alive(*idle.session))
            return true;
        checks_.round_trip(*idle.session);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

PooledConnection ConnectionPool::acquire() {
    std::unique_lock lock(mutex_);
    const int capacity = options_.pool_size + options_.max_overflow;
    // The condition is tested before waiting, so a free slot is taken at once. With 5 kept and 10
    // extra, a caller waits only while 15 are checked out.
    const bool got_slot = freed_.wait_for(lock, options_.checkout_timeout, [&] {
        return !idle_.empty() || checked_out_ + static_cast<int>(idle_.size()) < capacity;
    });
    if (!got_slot)
        throw DatabaseError("No database connection became free within " +
                            std::to_string(options_.checkout_timeout.count()) + " ms (" +
                            std::to_string(capacity) + " in use)");
    std::unique_ptr<OpenConnection> reused;
    if (!idle_.empty()) {
        reused = std::move(idle_.back());
        idle_.pop_back();
    }
    // Reserves the slot before unlocking, so others cannot exceed the capacity during the check or
    // opening.
    ++checked_out_;
    lock.unlock();

    // A stale or dead connection is closed here and replaced by a new one.
    if (reused && usable(*reused)) return PooledConnection(this, std::move(reused));
    // Closed before its replacement opens, so both never count against the server together.
    reused.reset();
    try {
        return PooledConnection(this, std::make_unique<OpenConnection>(open_()));
    } catch (...) {
        // Only the slot goes back, which also wakes a waiting caller.
        give_back(nullptr, false);
        try {
            // Exceptions other than SOCI's pass through unchanged and are wrapped below.
            rethrow_as_database_error("connect");
        } catch (const DatabaseError&) {
            throw;
        } catch (const std::exception& error) {
            throw DatabaseError(error.what());
        }
    }
}

std::optional<PooledConnection> ConnectionPool::try_acquire() {
    std::unique_lock lock(mutex_);
    if (idle_.empty()) return std::nullopt;
    std::unique_ptr<OpenConnection> reused = std::move(idle_.back());
    idle_.pop_back();
    ++checked_out_;
    lock.unlock();
    if (usable(*reused)) return PooledConnection(this, std::move(reused));
    give_back(nullptr, false);
    return std::nullopt;
}

void ConnectionPool::give_back(std::unique_ptr<OpenConnection> connection, bool reusable) {
    std::unique_ptr<OpenConnection> to_close;
    bool first_overflow = false;
    if (connection) connection->last_used = Clock::now();
    {
        std::lock_guard lock(mutex_);
        --checked_out_;
        const int idle = static_cast<int>(idle_.size());
        // With pool_size 5 and five already idle, a sixth is kept only if overflow_idle_close is
        // above zero.
        const bool kept = idle < options_.pool_size || options_.overflow_idle_close.count() > 0;
        if (connection && reusable && kept) {
            idle_.push_back(std::move(connection));
            // Later ones are newer: the closer is already waiting for an older one.
            first_overflow = idle == options_.pool_size;
        } else {
            to_close = std::move(connection);
        }
    }
    // One give-back frees one slot, so waking one caller is enough.
    freed_.notify_one();
    if (first_overflow) overflow_kept_.notify_one();
    // to_close ends here, outside the lock.
}

}  // namespace teskar::api::db
