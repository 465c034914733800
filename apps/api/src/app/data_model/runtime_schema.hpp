#pragma once

#include <string>
#include <vector>

namespace teskar::api::db {
class Engine;
}

namespace teskar::api::data_model {

struct SchemaChanges {
    std::vector<std::string> created_tables;
    std::vector<std::string> added_columns;  // "table.column"
};

// Creates missing tables; on SQLite then adds the missing upgrade columns and runs
// every correction, in one transaction. PostgreSQL columns are left alone (the
// teskar-migrate command upgrades them). Idempotent; errors go to the caller.
void ensure_runtime_schema(db::Engine& engine);

// Missing upgrade columns added and corrections run, on either database, in one
// committed transaction.
std::vector<std::string> upgrade_columns(db::Engine& engine);

// What teskar-migrate does: missing tables, then upgrade_columns, on either database.
SchemaChanges migrate_schema(db::Engine& engine);

}  // namespace teskar::api::data_model
