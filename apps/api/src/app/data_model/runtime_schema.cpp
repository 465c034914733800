/*
 * Brings an existing database up to the current tables and columns. Both entry points create
 * missing tables first and then rely on `upgrade_columns`, which applies the list from
 * `column_upgrades` in one session with a single commit at the end. `migrate_schema` does this on
 * either database and reports the changes, while `ensure_runtime_schema` alters columns only on
 * SQLite.
 */
#include "app/data_model/runtime_schema.hpp"

#include <algorithm>

#include "app/data_model/column_upgrades.hpp"
#include "app/data_model/tables.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"

namespace teskar::api::data_model {
using db::Dialect;
using db::Session;
using db::Value;
namespace {

// Adds, in the listed order, each listed column the table lacks.
void add_missing_columns(Session& session, const TableUpgrade& upgrade,
                         std::vector<std::string>& added) {
    const std::vector<std::string> present = db::existing_columns(session, upgrade.table);
    for (const ColumnUpgrade& column : upgrade.columns) {
        // Skipping present columns makes a repeated run possible, since adding an existing column
        // is an error.
        if (std::find(present.begin(), present.end(), column.column) != present.end()) continue;
        const std::string& ddl =
            session.dialect() == Dialect::Sqlite ? column.sqlite_ddl : column.postgresql_ddl;
        session.execute("ALTER TABLE " + upgrade.table + " ADD COLUMN " + column.column + " " +
                        ddl);
        added.push_back(upgrade.table + "." + column.column);
    }
}

void run_corrections(Session& session, const TableUpgrade& upgrade) {
    // Runs even when no column was added, so NULLs that appeared since the last run are repaired
    // too.
    for (const Correction& correction : upgrade.corrections)
        session.execute(correction.sql, correction.binds_now
                                            ? std::vector<Value>{Value{session.now()}}
                                            : std::vector<Value>{});
}

}  // namespace

std::vector<std::string> upgrade_columns(db::Engine& engine) {
    Session session(engine);
    const std::set<std::string> present = db::existing_tables(session);
    std::vector<std::string> added;
    for (const TableUpgrade& upgrade : column_upgrades()) {
        // ALTER TABLE would fail on a table that does not exist.
        if (!present.count(upgrade.table)) continue;
        add_missing_columns(session, upgrade, added);
        run_corrections(session, upgrade);
    }
    session.commit();
    return added;
}

void ensure_runtime_schema(db::Engine& engine) {
    create_missing_tables(engine);
    // Other databases get their column changes only through `migrate_schema`.
    if (engine.dialect() != Dialect::Sqlite) return;
    upgrade_columns(engine);
}

SchemaChanges migrate_schema(db::Engine& engine) {
    SchemaChanges changes;
    changes.created_tables = create_missing_tables(engine);
    changes.added_columns = upgrade_columns(engine);
    return changes;
}

}  // namespace teskar::api::data_model
