#pragma once

#include <chrono>
#include <string>

#include "app/db/engine.hpp"
#include "app/db/session.hpp"

namespace teskar::test {

// PostgreSQL: true as soon as `sessions` sessions on the engine's database are waiting
// for a lock another holds (pg_stat_activity), false when fewer are after `limit`. Lets
// a test hold a transaction open until racing ones are known to be blocked by it.
bool wait_for_blocked_session(api::db::Engine& engine,
                              std::chrono::milliseconds limit = std::chrono::seconds(10),
                              long long sessions = 1);

// What changes when a session writes: on SQLite the connection's count of changed
// rows, on PostgreSQL the transaction id, which is assigned at the first write or row
// lock ("none" before).
std::string write_mark(api::db::Session& session);

}  // namespace teskar::test
