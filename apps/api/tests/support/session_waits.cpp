/*
 * Polls for sessions blocked on locks and reads a marker of a session's writes, for tests of
 * concurrent transactions.
 */
#include "support/session_waits.hpp"

#include <thread>

namespace teskar::test {

bool wait_for_blocked_session(api::db::Engine& engine, std::chrono::milliseconds limit,
                              long long sessions) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        api::db::Session probe(engine);
        const auto waiting = probe.scalar<long long>(
            "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
            "AND wait_event_type = 'Lock'");
        if (waiting.value_or(0) >= sessions) return true;
        // Ends the transaction, within which PostgreSQL would keep showing the same snapshot of
        // pg_stat_activity.
        probe.rollback();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

std::string write_mark(api::db::Session& session) {
    if (session.dialect() == api::db::Dialect::Sqlite)
        return std::to_string(session.scalar<long long>("SELECT total_changes()").value_or(-1));
    // Unlike txid_current(), this assigns no id itself, so reading the mark does not change it.
    return session.scalar<std::string>("SELECT txid_current_if_assigned()::text").value_or("none");
}

}  // namespace teskar::test
