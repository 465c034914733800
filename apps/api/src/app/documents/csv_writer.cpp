#include "app/documents/csv_writer.hpp"

namespace teskar::api::csv {

std::string field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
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
