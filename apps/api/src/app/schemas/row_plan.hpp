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
    // nullable, and a supplied name that is no field or comes twice, are programming
    // errors: std::logic_error.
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

// Writes supplied field `field` (its place in the plan's `supplied`) of row `row`.
using RowSupply = std::function<void(std::size_t row, std::size_t field, JsonWriter& value)>;

// A list of answers, one per row of `cells`, as one JSON array appended to `out`.
void write_rows(const RowPlan& plan, const std::vector<std::vector<db::Value>>& cells,
                std::string& out, const RowSupply& supply = nullptr);

// A field of an answer written from what was computed beside a row (its state at the
// moment of the answer) rather than from a column: its name and its writer.
template <class Source>
struct Extra {
    std::string_view name;
    void (*write)(const Source& source, JsonWriter& value);
};

template <class Source>
using Extras = std::vector<Extra<Source>>;

template <class Source>
std::vector<std::string_view> names_of(const Extras<Source>& extras) {
    std::vector<std::string_view> names;
    for (const Extra<Source>& extra : extras) names.push_back(extra.name);
    return names;
}

// A RowPlan with its extras: each answer object is written from a row's cells and the
// Source computed beside that row.
template <class Source>
class ExtrasPlan {
  public:
    ExtrasPlan(const RecordSpec& spec, const db::TableInfo& table, Extras<Source> extras)
        : extras_(std::move(extras)), plan_(spec, table, names_of(extras_)) {}

    void write(const std::vector<db::Value>& cells, const Source& source, std::string& out) const {
        plan_.write(cells, out, [&](std::size_t extra, JsonWriter& value) {
            extras_[extra].write(source, value);
        });
    }
    // One answer per row, as one JSON array appended to `out`; `sources` has one per row.
    void write_list(const std::vector<std::vector<db::Value>>& cells,
                    const std::vector<Source>& sources, std::string& out) const {
        write_rows(plan_, cells, out, [&](std::size_t row, std::size_t extra, JsonWriter& value) {
            extras_[extra].write(sources[row], value);
        });
    }

  private:
    Extras<Source> extras_;
    RowPlan plan_;
};

// write_rows into a new text.
template <class Row>
std::string rows_text(const RowPlan& plan, const db::TableRows<Row>& rows) {
    std::string out;
    write_rows(plan, rows.cells, out);
    return out;
}

}  // namespace teskar::api::schemas
