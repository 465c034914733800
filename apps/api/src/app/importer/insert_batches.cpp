#include "app/importer/insert_batches.hpp"

#include <algorithm>

#include "app/db/errors.hpp"
#include "app/db/sql_text.hpp"
#include "app/importer/import_error.hpp"

namespace teskar::api::importer {
namespace {

// Bound values per statement. PostgreSQL is fastest with some rows per statement and
// slows down with many. SQLite takes many, written with anonymous "?" markers: it looks
// each named parameter up among the earlier ones.
std::size_t max_parameters(db::Dialect dialect) {
    return dialect == db::Dialect::Sqlite ? 900 : 200;
}

}  // namespace

InsertBatches::Pending& InsertBatches::pending_for(const db::TableInfo& table) {
    for (Pending& pending : pending_)
        if (pending.table == &table) return pending;
    Pending& added = pending_.emplace_back(Pending{&table, {}, {}});
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (!table.columns[i].autoincrement) added.columns.push_back(i);
    return added;
}

void InsertBatches::flush() {
    for (Pending& pending : pending_) write(pending);
}

void InsertBatches::write(Pending& pending) {
    const bool sqlite = session_->dialect() == db::Dialect::Sqlite;
    const std::size_t width = pending.columns.size();
    const std::size_t rows = pending.values.size() / width;
    const std::size_t per_statement =
        std::max<std::size_t>(1, max_parameters(session_->dialect()) / width);
    std::string one_row = db::insert_sql(*pending.table, pending.columns, std::nullopt);
    const std::string markers = one_row.substr(one_row.rfind('('));  // "(?, ?, …)"
    // A failed row ends the run anyway, so SQLite need not keep a journal to undo the
    // statement's earlier rows (which costs a page write per row and index).
    if (sqlite) one_row.replace(0, std::string_view("INSERT").size(), "INSERT OR FAIL");
    for (std::size_t first = 0; first < rows; first += per_statement) {
        const std::size_t count = std::min(per_statement, rows - first);
        db::SqlFragment statement{one_row, {}};
        for (std::size_t k = 1; k < count; ++k) statement.text += ", " + markers;
        const auto begin = pending.values.begin() + static_cast<std::ptrdiff_t>(first * width);
        statement.params.assign(
            std::make_move_iterator(begin),
            std::make_move_iterator(begin + static_cast<std::ptrdiff_t>(count * width)));
        try {
            // The SQLite driver binds "?" markers by position as it binds named ones.
            if (sqlite)
                session_->execute(statement.text, statement.params);
            else
                session_->execute(statement);
        } catch (const db::DatabaseError& error) {
            // The database's reason, without the statement of a few hundred markers.
            const std::string reason = error.what();
            throw ImportError("Cannot add the rows of " + pending.table->name + ": " +
                              reason.substr(0, reason.find(" [SQL: ")));
        }
    }
    pending.values.clear();
}

}  // namespace teskar::api::importer
