#pragma once

#include <functional>

namespace teskar::api::db {
class Engine;
}

namespace teskar::api::data_model {

// The start of the desktop service: creates the missing tables, upgrades the schema,
// counts the users and, when there are none, calls `seed`. Answers whether it did.
bool run_first_run_gate(db::Engine& engine, const std::function<void()>& seed);

}  // namespace teskar::api::data_model
