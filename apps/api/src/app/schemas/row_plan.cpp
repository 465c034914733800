/*
 * Turns database rows straight into JSON text according to a record spec. The constructor decides
 * once, per field, whether its value comes from the caller, a column or a fixed text; writing then
 * only walks these steps for each row. Common cells are appended directly, and the rest take a
 * slower path through a typed value and write_field. Both paths must give the same text, since the
 * stored form of a cell decides which one runs. The plan keeps pointers into the spec and the
 * table, so both must outlive it.
 */
#include "app/schemas/row_plan.hpp"

#include <algorithm>
#include <stdexcept>

#include "app/schemas/answer_datetimes.hpp"
#include "app/schemas/writer.hpp"

namespace teskar::api::schemas {
namespace {

using db::ColumnKind;

// Writes compact JSON and keeps non-ASCII characters as they are. Invalid UTF-8 becomes the
// replacement character, where the default handler would throw and lose the whole answer.
std::string dumped(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The cell as the row type holds it, then as the row's JSON holds that (row_json.hpp):
// the path every answer took before plans, kept for the rare cells no shortcut takes.
Json typed_cell(const db::Value& cell, const db::ColumnInfo& column) {
    // Only a nullable column may turn into null here; a null in any other column goes on to the
    // typed reader below.
    if (db::is_null_value(cell) && column.nullable) return nullptr;
    switch (column.type.kind) {
        case ColumnKind::Integer:
            return db::read_integer(cell, column.name);
        case ColumnKind::Float:
            return db::read_double(cell, column.name);
        case ColumnKind::Boolean:
            return db::read_boolean(cell, column.name);
        case ColumnKind::DateTime:
            return to_storage_text(db::read_datetime(cell, column.name));
        case ColumnKind::Json:
            return db::read_json(cell, column.name);
        case ColumnKind::Text:
        case ColumnKind::LongText:
            break;
    }
    return db::read_text(cell, column.name);
}

bool is_text_column(const db::ColumnInfo& column) {
    return column.type.kind == ColumnKind::Text || column.type.kind == ColumnKind::LongText;
}

// Lists the field types whose value is itself stored JSON. Only these may be copied unparsed in
// write_cell, so a new JSON-valued type stays on the slow path until it is added.
bool is_json_field(FieldType type) {
    switch (type) {
        case FieldType::TextList:
        case FieldType::EmailList:
        case FieldType::Object:
        case FieldType::ObjectList:
        case FieldType::MinutesTable:
        case FieldType::Snapshot:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Sources are tried in a fixed order: supplied name, column, default, then null. A field that fits
// none of them throws here, so a mismatch between spec and table shows when the plan is built and
// not at the first row.
RowPlan::RowPlan(const RecordSpec& spec, const db::TableInfo& table,
                 std::vector<std::string_view> supplied)
    : spec_(&spec) {
    // A misspelt or repeated name would leave its field to a column or its default.
    for (auto name = supplied.begin(); name != supplied.end(); ++name) {
        const bool known = std::any_of(spec.fields.begin(), spec.fields.end(),
                                       [&](const Field& field) { return field.name == *name; });
        // The second search covers only the names before this one, so a hit there means a repeat.
        if (!known || std::find(supplied.begin(), name, *name) != name)
            throw std::logic_error(spec.name + " has no field " + std::string(*name) +
                                   " to supply, or supplies it twice");
    }
    for (const Field& field : spec.fields) {
        Step& step = steps_.emplace_back();
        // The step has already been added, so a size of 1 marks the first field. The key text
        // holds its comma, quotes and colon: a second field "site" becomes ,"site": and needs no
        // work per row.
        step.key = steps_.size() == 1 ? "" : ",";
        append_json_string(step.key, field.name);
        step.key += ':';
        step.field = &field;
        // Supplied names are checked before columns, so a caller can replace a stored value with
        // its own. The index is the position in the supplied list, which is the number the
        // callback receives.
        const auto named = std::find(supplied.begin(), supplied.end(), field.name);
        if (named != supplied.end()) {
            step.source = Source::Supplied;
            step.index = static_cast<std::size_t>(named - supplied.begin());
        } else if (const db::ColumnInfo* column = table.find(field.name)) {
            step.source = Source::Column;
            // The index is the column's place in the table, so the cells of each row must come in
            // table column order.
            step.index = static_cast<std::size_t>(column - table.columns.data());
            step.column = column;
        } else if (field.presence == Presence::Defaulted) {
            step.source = Source::Fixed;
            // The default is rendered once, since it is the same for every row.
            step.fixed = dumped(write_field(spec, field, field.default_value));
        } else if (field.nullable) {
            step.source = Source::Fixed;
            step.fixed = "null";
        } else {
            throw std::logic_error(spec.name + "." + field.name + " has no column in " +
                                   table.name);
        }
    }
}

// Appends one object to the text already in out. If a step throws, the part written so far stays
// there, so the caller must discard it.
void RowPlan::write(const std::vector<db::Value>& cells, std::string& out,
                    const Supply& supply) const {
    out += '{';
    for (const Step& step : steps_) {
        out += step.key;
        switch (step.source) {
            case Source::Column:
                // The checked access throws when a row has fewer cells than the plan expects.
                write_cell(step, cells.at(step.index), out);
                break;
            case Source::Supplied: {
                if (!supply) throw std::logic_error(spec_->name + " needs " + step.field->name);
                // The writer appends to the same text right after the key, so the callback must
                // write exactly one value for the object to stay valid JSON.
                JsonWriter value(out);
                supply(step.index, value);
                break;
            }
            case Source::Fixed:
                out += step.fixed;
                break;
        }
    }
    out += '}';
}

void write_rows(const RowPlan& plan, const std::vector<std::vector<db::Value>>& cells,
                std::string& out, const RowSupply& supply) {
    const std::size_t start = out.size();
    // Starts with 768 bytes per row as a first estimate, before any row's real length is known.
    out.reserve(start + cells.size() * 768);
    out += '[';
    // After the first row the estimate is corrected, with an eighth more rows as slack: for 100
    // rows and 1,001 bytes so far, room is made for 1,001 * 112 = 112,112 bytes.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // Room for the rest at the first row's length, so the text is not copied as it grows.
        if (i == 1) out.reserve(start + (out.size() - start) * (cells.size() + cells.size() / 8));
        if (i) out += ',';
        // Without a callback the plan gets an empty one, which is fine only if no field is
        // supplied; otherwise write throws.
        if (!supply) {
            plan.write(cells[i], out);
            continue;
        }
        // Adds the row number to the plan's callback, so the caller can tell which row a value
        // belongs to.
        plan.write(cells[i], out,
                   [&](std::size_t field, JsonWriter& value) { supply(i, field, value); });
    }
    out += ']';
}

// Each case takes a shortcut only if the column kind suits the field type. A break leads to the
// general path at the end, while a return means the value is already written.
void RowPlan::write_cell(const Step& step, const db::Value& cell, std::string& out) const {
    const Field& field = *step.field;
    const db::ColumnInfo& column = *step.column;
    const auto* text = std::get_if<std::string>(&cell);
    if (db::is_null_value(cell) && column.nullable) {
        out += "null";
        return;
    }
    switch (field.type) {
        case FieldType::Text:
        case FieldType::Email:
            if (text && is_text_column(column)) return append_json_string(out, *text);
            break;
        case FieldType::DateTime:
        case FieldType::DueDate: {
            if (column.type.kind != ColumnKind::DateTime) break;
            const bool with_zone = field.type == FieldType::DateTime;
            out += '"';
            // Stored text in the expected form is copied without parsing. When the helper
            // declines, it must have appended nothing, because the parsed value is then written
            // between the same quotes.
            if (!text || !append_stored_datetime(out, *text, with_zone)) {
                const DateTime value = db::read_datetime(cell, column.name);  // throws for bad text
                out += with_zone ? to_api_text(value) : due_date_text(value);
            }
            out += '"';
            return;
        }
        case FieldType::Boolean:
            if (column.type.kind != ColumnKind::Boolean) break;
            out += db::read_boolean(cell, column.name) ? "true" : "false";
            return;
        case FieldType::Integer:
            if (column.type.kind != ColumnKind::Integer) break;
            JsonWriter(out).integer(db::read_integer(cell, column.name));
            return;
        case FieldType::Number:
            // A number field may also sit on an integer column, which is then read as a double.
            if (column.type.kind != ColumnKind::Float && column.type.kind != ColumnKind::Integer)
                break;
            return append_json_number(out, db::read_double(cell, column.name));
        default:
            // The field's value is the stored JSON as it is: a text already in the form
            // the answer writes is copied.
            if (is_json_field(field.type) && column.type.kind == ColumnKind::Json && text &&
                (*text == "{}" || is_dumped_string_list(*text))) {
                out += *text;
                return;
            }
            break;
    }
    // The general path reads the cell by its column kind, lets write_field shape it for the field,
    // and dumps the result. It is slower but covers the combinations that the shortcuts leave.
    out += dumped(write_field(*spec_, field, typed_cell(cell, column)));
}

}  // namespace teskar::api::schemas
