#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace soci {
class session;
class statement;
}  // namespace soci

namespace teskar::api::db {

// Statements kept prepared on one connection.
inline constexpr std::size_t kStatementCacheSize = 128;

// Marks every connection's kept statements stale: the next look-up on each connection
// drops them all. Called after any DDL, since a kept statement may depend on the old
// tables (PostgreSQL refuses a kept plan whose result columns changed).
void note_schema_change();

// The prepared statements of one connection, keyed by their SQL text, at most
// `capacity` of them: the least recently used one is finalized to make room. Bindings
// are made anew for each run, so one statement serves any parameter values and kinds.
// Used by one thread at a time (the connection's holder); destroyed before the
// connection.
class StatementCache {
  public:
    explicit StatementCache(soci::session& connection, std::size_t capacity = kStatementCacheSize);
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    soci::session& connection() const { return *connection_; }

    // The statement prepared from `sql`, kept or prepared now (and kept). Throws the
    // driver's error when it cannot be prepared; nothing is kept then.
    soci::statement& prepared(const std::string& sql);
    // Finalizes every kept statement.
    void clear();
    std::size_t size() const { return order_.size(); }

  private:
    struct Entry {
        std::string sql;
        std::unique_ptr<soci::statement> statement;
    };

    soci::session* connection_;
    std::size_t capacity_;
    std::uint64_t schema_generation_;
    std::list<Entry> order_;  // most recently used first
    // Keyed by views of the entries' own text.
    std::unordered_map<std::string_view, std::list<Entry>::iterator> by_sql_;
};

}  // namespace teskar::api::db
