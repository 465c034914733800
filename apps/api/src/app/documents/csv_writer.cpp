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

std::string datetime_text(const DateTime& value) {
    std::string text = to_storage_text(value);  // "YYYY-MM-DD HH:MM:SS.ffffff"
    if (text.ends_with(".000000")) text.resize(text.size() - 7);
    return text;
}

CsvWriter::CsvWriter(bool byte_order_mark) {
    if (byte_order_mark) text_ = "\xEF\xBB\xBF";
}

}  // namespace teskar::api::csv
