#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace teskar::api::importer {

// One CSV file read as RFC 4180: comma-separated, cells optionally in double quotes
// (holding commas, doubled quotes and line breaks), records ended by CRLF, LF or CR,
// a header row naming the columns. Blank lines hold no record.
class CsvTable {
  public:
    struct Record {
        std::size_t line = 0;  // line of the file where the record starts (header: 1)
        std::vector<std::string> cells;
    };

    CsvTable() = default;
    // `text` is UTF-8 (a leading byte-order mark is skipped); `file` names the file in
    // errors. Throws ImportError for a quoted cell that is not closed.
    CsvTable(std::string_view text, std::string file);

    const std::string& file() const { return file_; }
    const std::vector<Record>& records() const { return records_; }
    bool has_column(std::string_view name) const;
    // The cell of column `name`: nothing when the header lacks it; empty for a cell
    // missing at the end of a short record. A name the header repeats means its last
    // column.
    std::optional<std::string_view> cell(const Record& record, std::string_view name) const;

  private:
    // Looked up by std::string_view without building a text for each cell.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };

    std::string file_;
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> columns_;
    std::vector<Record> records_;
};

}  // namespace teskar::api::importer
