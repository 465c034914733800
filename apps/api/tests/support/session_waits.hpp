#pragma once

#include <chrono>
#include <string>

#include "app/db/engine.hpp"
#include "app/db/session.hpp"

namespace teskar::test {

// PostgreSQL: true as soon as some session on the engine's database is waiting for a
// lock another holds (pg_stat_activity), false when none has after `limit`. Lets a
// test hold a transaction open until a racing one is known to be blocked by it.
bool wait_for_blocked_session(api::db::Engine& engine,
                              std::chrono::milliseconds limit = std::chrono::seconds(10));

// What changes when a session writes: on SQLite the connection's count of changed
// rows, on PostgreSQL the transaction id, which is assigned at the first write or row
// lock ("none" before).
std::string write_mark(api::db::Session& session);

}  // namespace teskar::test
