#pragma once

#include <functional>

namespace teskar::api::db {

class Engine;

// The start of the desktop service: creates the missing tables, upgrades the schema,
// counts the users and, when there are none, calls `seed`. Answers whether it did.
bool run_first_run_gate(Engine& engine, const std::function<void()>& seed);
bool run_first_run_gate(const std::function<void()>& seed);  // on engine()

}  // namespace teskar::api::db
