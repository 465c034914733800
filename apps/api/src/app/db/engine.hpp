#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/db/connection_pool.hpp"
#include "app/db/database_url.hpp"
#include "app/db/dialect.hpp"

namespace teskar::api {
struct Settings;
}

namespace teskar::api::db {

// SQLite writers wait this long for the file lock before failing.
inline constexpr int kSqliteBusyTimeoutMs = 15000;

// SQLite connections kept open: one per request worker and a few for other work.
inline constexpr int kSqlitePoolSize = 24;

// Pool options of a dialect without settings: SQLite kSqlitePoolSize + 10, PostgreSQL
// 10 + 20 recycled after 1800 s.
PoolOptions default_pool_options(Dialect dialect);

// SQLite: the defaults above; PostgreSQL: database_pool_size, database_max_overflow,
// database_pool_recycle_seconds.
PoolOptions pool_options_for(const Settings& settings, Dialect dialect);

// The connections to one database: a pool of them, each prepared for the service
// (SQLite: WAL journal and busy time-out; PostgreSQL: UTF-8). Connects lazily.
class Engine {
  public:
    // Throws std::invalid_argument for a URL that names no supported database.
    // `setup`: statements run on every new connection after the service's own.
    Engine(const std::string& url, PoolOptions options, std::vector<std::string> setup = {});
    explicit Engine(const std::string& url);

    Dialect dialect() const { return target_.dialect; }
    // SQLite: the file path as written in the URL; empty for PostgreSQL.
    const std::string& sqlite_path() const { return target_.sqlite_path; }

    // A checked connection from the pool; throws DatabaseError when none can be had.
    // SQLite: it waits up to kSqliteBusyTimeoutMs for another connection's lock.
    PooledConnection connect();
    // A connection idle in the pool right now, or nothing when there is none (none is
    // opened, nothing waits). SQLite: it waits for no lock either; a statement that
    // meets one fails at once (SQLITE_BUSY).
    std::optional<PooledConnection> connect_without_waiting();
    ConnectionPool& pool() { return pool_; }

    // One round trip on a pooled connection; throws DatabaseError when it fails.
    void ping();

  private:
    std::unique_ptr<soci::session> open_connection() const;

    DatabaseTarget target_;
    std::vector<std::string> setup_;
    ConnectionPool pool_;
};

// The engine the settings name: database_url with pool_options_for the settings.
std::unique_ptr<Engine> engine_for(const Settings& settings);

}  // namespace teskar::api::db
