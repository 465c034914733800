#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/datetime.hpp"
#include "app/importer/csv_reader.hpp"
#include "app/importer/value_readers.hpp"

namespace teskar::api::importer {

// One record of a legacy CSV file, read with the column rules of the import. "absent"
// means the file has no such column; a cell of a short record reads as empty. Columns
// that hold record ids or user names read trimmed: a stray blank would cut a record off
// from its audit, e-mail and roster rows, or from its user.
class SourceRow {
  public:
    SourceRow(const CsvTable& table, const CsvTable::Record& record)
        : table_(&table), record_(&record) {}

    Cell cell(std::string_view column) const;
    // The cell as it is; "" when absent.
    std::string text(std::string_view column) const;
    // The cell as it is; `fallback` when absent (an empty cell stays empty).
    std::string absent_or(std::string_view column, std::string_view fallback) const;
    // The cell as it is; `fallback` when absent or empty.
    std::string empty_or(std::string_view column, std::string_view fallback) const;
    std::string trimmed(std::string_view column) const;

    std::optional<DateTime> datetime(std::string_view column) const;
    DateTime datetime_or_now(std::string_view column) const;
    bool flag(std::string_view column) const { return read_flag(cell(column)); }
    std::optional<double> number(std::string_view column) const;
    std::vector<std::string> list(std::string_view column) const { return read_list(cell(column)); }

    const std::string& file() const { return table_->file(); }
    std::size_t line() const { return record_->line; }
    // "line <n>" and "<file> line <n>", for messages.
    std::string line_place() const { return "line " + std::to_string(line()); }
    std::string place() const { return file() + " " + line_place(); }

  private:
    const CsvTable* table_;
    const CsvTable::Record* record_;
};

// The rows of `table` in file order.
std::vector<SourceRow> rows_of(const CsvTable& table);

}  // namespace teskar::api::importer
