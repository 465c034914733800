#include "app/db/engine.hpp"

#include <libpq-fe.h>
#include <poll.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <sqlite3.h>

#include <mutex>

#include "app/config/settings.hpp"
#include "app/db/case_fold_sql.hpp"
#include "app/db/statement.hpp"
#include "app/logging.hpp"

namespace teskar::api::db {
namespace {

void check_connection(soci::session& connection) { run_query(connection, "SELECT 1"); }

// Between transactions a PostgreSQL connection has nothing to read unless the server
// wrote to it, which it does mostly when it closes the connection; SQLite has no
// server that could go away.
bool looks_alive(soci::session& connection) {
    if (connection.get_backend_name() != "postgresql") return true;
    auto* postgres = static_cast<soci::postgresql_session_backend*>(connection.get_backend());
    if (PQstatus(postgres->conn_) != CONNECTION_OK) return false;
    pollfd socket{PQsocket(postgres->conn_), POLLIN, 0};
    return ::poll(&socket, 1, 0) == 0;
}

// Set before SQLite initializes, so before the first connection. Memory statistics
// take a global mutex on every allocation and the service never reads them. Multi-
// thread mode drops the mutex every call takes on its connection: a connection is only
// ever used by one thread at a time (a session's holder; the pool hands it to one
// session at a time; the batch writer and the backup copy keep their own).
void configure_sqlite() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (sqlite_api::sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) != SQLITE_OK ||
            sqlite_api::sqlite3_config(SQLITE_CONFIG_MULTITHREAD) != SQLITE_OK)
            get_logger("teskar.db")
                ->warn(
                    "SQLite was in use before the first database connection: its memory "
                    "statistics and connection mutexes stay on");
    });
}

sqlite_api::sqlite3* sqlite_handle(soci::session& connection) {
    return static_cast<soci::sqlite3_session_backend*>(connection.get_backend())->conn_;
}

// How long SQLite waits for another connection's lock on this connection: set anew at
// every hand-out, since a caller that must not wait turned it off.
void set_busy_wait(soci::session& connection, int milliseconds) {
    sqlite_api::sqlite3_busy_timeout(sqlite_handle(connection), milliseconds);
}

bool is_memory_database(const DatabaseTarget& target) {
    return target.sqlite_path.empty() || target.sqlite_path == ":memory:";
}

// Every connection of a memory database is a database of its own: keep one.
PoolOptions fitted(PoolOptions options, const DatabaseTarget& target) {
    if (target.dialect == Dialect::Sqlite && is_memory_database(target)) {
        options.pool_size = 1;
        options.max_overflow = 0;
        options.recycle_after = std::chrono::seconds(0);
    }
    return options;
}

}  // namespace

PoolOptions default_pool_options(Dialect dialect) {
    PoolOptions options;
    // Every request worker keeps its SQLite connection: opening one reads the schema
    // again, which cost more than the request itself.
    options.pool_size = kSqlitePoolSize;
    if (dialect == Dialect::Postgresql) {
        options.pool_size = 10;
        options.max_overflow = 20;
        options.recycle_after = std::chrono::seconds(1800);
    }
    return options;
}

PoolOptions pool_options_for(const Settings& settings, Dialect dialect) {
    PoolOptions options = default_pool_options(dialect);
    if (dialect == Dialect::Postgresql) {
        options.pool_size = settings.database_pool_size;
        options.max_overflow = settings.database_max_overflow;
        options.recycle_after = std::chrono::seconds(settings.database_pool_recycle_seconds);
    }
    return options;
}

Engine::Engine(const std::string& url, PoolOptions options, std::vector<std::string> setup)
    : target_(parse_database_url(url)),
      setup_(std::move(setup)),
      pool_([this] { return open_connection(); }, ConnectionChecks{check_connection, looks_alive},
            fitted(options, target_)) {
    configure_sqlite();
}

Engine::Engine(const std::string& url)
    : Engine(url, default_pool_options(parse_database_url(url).dialect)) {}

std::unique_ptr<soci::session> Engine::open_connection() const {
    std::unique_ptr<soci::session> connection;
    if (target_.dialect == Dialect::Postgresql) {
        connection =
            std::make_unique<soci::session>(*soci::factory_postgresql(), target_.connect_string);
    } else {
        connection =
            std::make_unique<soci::session>(*soci::factory_sqlite3(), target_.connect_string);
        // The time-out first: switching the journal waits for other connections' locks.
        set_busy_wait(*connection, kSqliteBusyTimeoutMs);
        run_query(*connection, "PRAGMA journal_mode = WAL");
        // The unique name indexes fold over it.
        register_case_fold(reinterpret_cast<::sqlite3*>(sqlite_handle(*connection)));
    }
    for (const std::string& statement : setup_) run_command(*connection, statement);
    return connection;
}

PooledConnection Engine::connect() {
    PooledConnection connection = pool_.acquire();
    if (dialect() == Dialect::Sqlite) set_busy_wait(connection.session(), kSqliteBusyTimeoutMs);
    return connection;
}

std::optional<PooledConnection> Engine::connect_without_waiting() {
    std::optional<PooledConnection> connection = pool_.try_acquire();
    if (connection && dialect() == Dialect::Sqlite) set_busy_wait(connection->session(), 0);
    return connection;
}

void Engine::ping() {
    PooledConnection connection = connect();
    try {
        check_connection(connection.session());
    } catch (...) {
        connection.discard();
        throw;
    }
}

std::unique_ptr<Engine> engine_for(const Settings& settings) {
    const Dialect dialect = parse_database_url(settings.database_url).dialect;
    return std::make_unique<Engine>(settings.database_url, pool_options_for(settings, dialect));
}

}  // namespace teskar::api::db
