/*
 * Keeps process-wide counts of committed writes, so that a changed number tells a reader that a
 * table may have changed. A WrittenTables gathers one transaction's tables; count_committed
 * belongs after the commit, forget discards them uncounted.
 */
#include "app/db/committed_writes.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace teskar::api::db {
namespace {

struct Counts {
    std::mutex mutex;
    std::unordered_map<std::string, std::uint64_t> by_table;
    std::atomic<std::uint64_t> any{0};  // hand-written SQL: every table
};

Counts& counts() {
    static Counts instance;
    return instance;
}

}  // namespace

std::uint64_t committed_writes(const std::string& table) {
    Counts& all = counts();
    // Read before the table's count: a commit counted meanwhile shows in one of them.
    const std::uint64_t any = all.any.load(std::memory_order_acquire);
    std::lock_guard lock(all.mutex);
    // find rather than [], so asking about an unwritten table adds no entry.
    const auto found = all.by_table.find(table);
    return any + (found == all.by_table.end() ? 0 : found->second);
}

void WrittenTables::note(const std::string& table) {
    // Compares addresses, not names. The strings are not copied and must live until
    // count_committed or forget.
    if (std::find(tables_.begin(), tables_.end(), &table) == tables_.end())
        tables_.push_back(&table);
}

void WrittenTables::count_committed() {
    Counts& all = counts();
    if (!tables_.empty()) {
        std::lock_guard lock(all.mutex);
        for (const std::string* table : tables_) ++all.by_table[*table];
    }
    // Raises the result for every table at once.
    if (any_) all.any.fetch_add(1, std::memory_order_acq_rel);
    forget();
}

void WrittenTables::forget() {
    tables_.clear();
    any_ = false;
}

}  // namespace teskar::api::db
