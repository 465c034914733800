#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/db/table.hpp"
#include "app/db/table_rows.hpp"
#include "app/json_writer.hpp"
#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

// How an answer record is written from a table's cells, worked out once from the two
// declarations: each field, in the record's order, is a column of the row (written from
// its cell by the field's type), a value the caller supplies per row, or the field's
// fixed default. The text is what `write` of writer.hpp and Json::dump give for the
// same row, byte for byte.
class RowPlan {
  public:
    // `supplied`: fields whose values the caller writes (also when the table has a
    // column of that name). A field that is neither a column, supplied, defaulted nor
    // nullable is a programming error: std::logic_error.
    RowPlan(const RecordSpec& spec, const db::TableInfo& table,
            std::vector<std::string_view> supplied = {});

    // Writes the value of the supplied field with this index (its position in
    // `supplied`) through the writer, which is placed after the field's key.
    using Supply = std::function<void(std::size_t supplied_index, JsonWriter& value)>;

    // One answer object from `cells` (the table's columns in declared order) appended to
    // `out`. Throws db::DatabaseError for a cell the column's type cannot hold.
    void write(const std::vector<db::Value>& cells, std::string& out,
               const Supply& supply = nullptr) const;

  private:
    enum class Source { Column, Supplied, Fixed };
    struct Step {
        std::string key;  // `,"name":` (no comma for the first field)
        Source source = Source::Column;
        std::size_t index = 0;  // column or supplied index
        const Field* field = nullptr;
        const db::ColumnInfo* column = nullptr;
        std::string fixed;  // Source::Fixed: the value's text
    };

    void write_cell(const Step& step, const db::Value& cell, std::string& out) const;

    const RecordSpec* spec_;
    std::vector<Step> steps_;
};

// Writes the supplied field `field` of row `row` of a list.
using RowSupply = std::function<void(std::size_t row, std::size_t field, JsonWriter& value)>;

// A list of answers, one per row, as one JSON array appended to `out`.
template <class Row>
void write_rows(const RowPlan& plan, const db::TableRows<Row>& rows, std::string& out,
                const RowSupply& supply = nullptr) {
    const std::size_t start = out.size();
    out.reserve(start + rows.size() * 768);
    out += '[';
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Room for the rest at the first row's length, so the text is not copied as it grows.
        if (i == 1) out.reserve(start + (out.size() - start) * (rows.size() + rows.size() / 8));
        if (i) out += ',';
        if (!supply) {
            plan.write(rows.cells[i], out);
            continue;
        }
        plan.write(rows.cells[i], out,
                   [&](std::size_t field, JsonWriter& value) { supply(i, field, value); });
    }
    out += ']';
}

// write_rows into a new text.
template <class Row>
std::string rows_text(const RowPlan& plan, const db::TableRows<Row>& rows,
                      const RowSupply& supply = nullptr) {
    std::string out;
    write_rows(plan, rows, out, supply);
    return out;
}

}  // namespace teskar::api::schemas
