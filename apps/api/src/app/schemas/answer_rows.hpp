#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "app/db/table.hpp"
#include "app/db/table_rows.hpp"
#include "app/json_writer.hpp"
#include "app/schemas/row_plan.hpp"

// Answers a route writes straight from table rows: the route declares the table and the
// extras (RowSource), the request frame makes the RowPlan of its answer record over them
// once, and the handler hands it the rows (AnswerRows).
namespace teskar::api::schemas {

// The table a route's answer rows come from and the extras written beside its columns.
struct RowSource {
    const db::TableInfo* table = nullptr;
    const void* extras = nullptr;  // the declared Extras, to know the handed rows by
    std::vector<std::string_view> extra_names;

    explicit operator bool() const { return table != nullptr; }
};

template <class Row>
RowSource rows_of() {
    return {&Row::table().info(), nullptr, {}};
}

// `extras` must outlive the route (a constant of its router).
template <class Row, class Source>
RowSource rows_of(const Extras<Source>& extras) {
    return {&Row::table().info(), &extras, names_of(extras)};
}

// Rows a handler answers with, written through its route's plan: one answer object per
// row (a list answer), or the one row of a single answer.
struct AnswerRows {
    const db::TableInfo* table = nullptr;
    const void* extras = nullptr;
    std::vector<std::vector<db::Value>> cells;
    // Writes extra `extra` (its place in the declared Extras) of row `row`.
    std::function<void(std::size_t row, std::size_t extra, JsonWriter& value)> write_extra;

    // True when these rows are of the table and extras `source` declares.
    bool of(const RowSource& source) const {
        return table == source.table && extras == source.extras;
    }
};

template <class Row>
AnswerRows answer_rows(db::TableRows<Row> rows) {
    return {&Row::table().info(), nullptr, std::move(rows.cells), nullptr};
}

template <class Row>
AnswerRows answer_row(const Row& row) {
    AnswerRows rows{&Row::table().info(), nullptr, {}, nullptr};
    rows.cells.push_back(db::cells_of(row));  // moved: a braced list would copy every cell
    return rows;
}

// `sources`: one per row, in order; `extras`: the route's declared ones.
template <class Row, class Source>
AnswerRows answer_rows(db::TableRows<Row> rows, std::vector<Source> sources,
                       const Extras<Source>& extras) {
    return {&Row::table().info(), &extras, std::move(rows.cells),
            [sources = std::move(sources), &extras](std::size_t row, std::size_t extra,
                                                    JsonWriter& value) {
                extras[extra].write(sources[row], value);
            }};
}

}  // namespace teskar::api::schemas
