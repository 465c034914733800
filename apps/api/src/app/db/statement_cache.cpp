/*
 * Keeps prepared statements in a list ordered by use, with a map from SQL text to list position. A
 * counter shared by all caches announces schema changes: a cache compares it at its next look-up
 * and empties itself when it has moved.
 */
#include "app/db/statement_cache.hpp"

#include <soci/soci.h>

#include <atomic>

namespace teskar::api::db {
namespace {

std::atomic<std::uint64_t> schema_generation{0};

}  // namespace

void note_schema_change() { schema_generation.fetch_add(1, std::memory_order_acq_rel); }

StatementCache::StatementCache(soci::session& connection, std::size_t capacity)
    : connection_(&connection),
      capacity_(capacity),
      schema_generation_(schema_generation.load(std::memory_order_acquire)) {}

StatementCache::~StatementCache() { clear(); }

void StatementCache::clear() {
    // The map goes first, since its keys are views of text owned by the list's entries.
    by_sql_.clear();
    order_.clear();
}

soci::statement& StatementCache::prepared(const std::string& sql) {
    const std::uint64_t generation = schema_generation.load(std::memory_order_acquire);
    if (generation != schema_generation_) {
        clear();
        schema_generation_ = generation;
    }
    if (const auto found = by_sql_.find(sql); found != by_sql_.end()) {
        order_.splice(order_.begin(), order_, found->second);
        return *found->second->statement;
    }
    // Prepared before anything is evicted, so a failure leaves the kept statements as they were.
    auto statement = std::make_unique<soci::statement>(*connection_);
    statement->alloc();
    statement->prepare(sql);
    while (!order_.empty() && order_.size() >= capacity_) {
        by_sql_.erase(order_.back().sql);
        order_.pop_back();
    }
    order_.push_front(Entry{sql, std::move(statement)});
    // The key views the entry's own copy of the text, not the caller's string, which may be gone
    // by the next look-up.
    by_sql_.emplace(order_.front().sql, order_.begin());
    return *order_.front().statement;
}

}  // namespace teskar::api::db
