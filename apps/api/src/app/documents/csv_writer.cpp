#include "app/documents/csv_writer.hpp"

namespace teskar::api::csv {
namespace {

// Exports carry text anyone filing a report may write; spreadsheets run such cells.
bool reads_as_formula(std::string_view text) {
    return !text.empty() &&
           std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

}  // namespace

std::string field(std::string_view text) {
    const std::string cell = reads_as_formula(text) ? "'" + std::string(text) : std::string(text);
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (const char c : cell) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

CsvWriter::CsvWriter(bool byte_order_mark) {
    if (byte_order_mark) text_ = "\xEF\xBB\xBF";
}

}  // namespace teskar::api::csv
