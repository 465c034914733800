/*
 * Looks up columns in a table's declaration and checks the declaration itself. The Table
 * constructor calls check_declaration once it has gathered the columns, so a mistake surfaces as
 * std::logic_error while the table is being built. A TableInfo that passed has exactly one key
 * column, which is why primary_key() can return a reference and treat a missing key as a
 * programming error.
 */
#include "app/db/table.hpp"

#include <set>

namespace teskar::api::db {

const ColumnInfo& TableInfo::primary_key() const {
    for (const ColumnInfo& column : columns)
        if (column.primary_key) return column;
    throw std::logic_error("table " + name + " has no primary key");
}

// The pointer points into `columns`, so it holds until that vector changes. An unknown name gives
// null, which the caller must check.
const ColumnInfo* TableInfo::find(std::string_view column) const {
    for (const ColumnInfo& candidate : columns)
        if (candidate.name == column) return &candidate;
    return nullptr;
}

namespace detail {

void check_declaration(const std::string& table, const TableInfo& info) {
    int keys = 0;
    std::set<std::string> names;
    for (const ColumnInfo& column : info.columns) {
        if (!names.insert(column.name).second)
            throw std::logic_error("table " + table + ": column " + column.name +
                                   " declared twice");
        if (column.type.kind == ColumnKind::Text && column.type.length <= 0)
            throw std::logic_error("table " + table + ": text column " + column.name +
                                   " needs a length");
        if (column.primary_key) ++keys;
        if (column.autoincrement &&
            (!column.primary_key || column.type.kind != ColumnKind::Integer))
            throw std::logic_error("table " + table +
                                   ": only an integer key is assigned by the database");
        if (column.primary_key && column.nullable)
            throw std::logic_error("table " + table + ": the key cannot be nullable");
    }
    // Rows are found, changed and removed by one key column.
    if (keys != 1) throw std::logic_error("table " + table + " needs exactly one key column");
}

}  // namespace detail
}  // namespace teskar::api::db
