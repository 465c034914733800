#pragma once

#include <cstddef>
#include <vector>

#include "app/db/value.hpp"

namespace teskar::api::db {

// Rows of one table as the database handed them back: each row's cells in the table's
// declared column order, not yet converted to the row type. Answers are written from
// the cells; row() gives the typed row where a rule needs it.
template <class Row>
struct TableRows {
    std::vector<std::vector<Value>> cells;

    std::size_t size() const { return cells.size(); }
    bool empty() const { return cells.empty(); }
    // The typed row of cells[index]; throws DatabaseError when a cell does not convert.
    Row row(std::size_t index) const;
};

// The cells of a typed row, as TableRows holds them.
template <class Row>
std::vector<Value> cells_of(const Row& row) {
    const auto& table = Row::table();
    std::vector<Value> cells;
    cells.reserve(table.columns().size());
    for (std::size_t i = 0; i < table.columns().size(); ++i)
        cells.push_back(table.access(i).get(row));
    return cells;
}

}  // namespace teskar::api::db
