#include "app/schemas/answer_datetimes.hpp"

namespace teskar::api::schemas {
namespace {

std::string replace_all_z(std::string text) {
    for (auto at = text.find('Z'); at != std::string::npos; at = text.find('Z', at + 6))
        text.replace(at, 1, "+00:00");
    return text;
}

}  // namespace

std::string due_date_text(const DateTime& value) {
    std::string text = to_storage_text(value);  // YYYY-MM-DD HH:MM:SS.ffffff
    text[10] = 'T';
    if (text.ends_with(".000000")) text.resize(text.size() - 7);
    return text;
}

Json snapshot_rows_utc(const Json& rows) {
    if (!rows.is_array()) return rows;
    Json written = rows;
    for (Json& row : written) {
        if (!row.is_object()) continue;
        for (std::string_view key : kSnapshotTimestampFields) {
            const auto found = row.find(key);
            if (found == row.end() || !found->is_string() ||
                found->get_ref<const std::string&>().empty())
                continue;
            if (const auto value = parse_datetime(replace_all_z(found->get<std::string>())))
                *found = to_api_text(*value);
        }
    }
    return written;
}

}  // namespace teskar::api::schemas
