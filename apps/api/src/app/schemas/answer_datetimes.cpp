/*
 * Rewrites stored date-times as the text that answers carry. append_stored_datetime copies the
 * characters directly when they have the exact storage form and parses anything else;
 * due_date_text writes a value without a zone, and snapshot_rows_utc converts the timestamp fields
 * of JSON rows.
 */
#include "app/schemas/answer_datetimes.hpp"

#include <chrono>

namespace teskar::api::schemas {
namespace {

// The search resumes after the six characters just written: "10:00Z" becomes "10:00+00:00".
std::string replace_all_z(std::string text) {
    for (auto at = text.find('Z'); at != std::string::npos; at = text.find('Z', at + 6))
        text.replace(at, 1, "+00:00");
    return text;
}

// True for empty text, so callers check for emptiness themselves.
bool is_digits(std::string_view text) {
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Expects digits within bounds; is_stored_form checks both first.
int number_at(std::string_view text, std::size_t at, std::size_t width) {
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

// "YYYY-MM-DD HH:MM:SS" and an optional fraction of one to six digits, naming a real
// moment: what SQLite keeps (six digits) and PostgreSQL gives as text (trailing zeros
// of the fraction dropped, none when zero).
bool is_stored_form(std::string_view text) {
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':')
        return false;
    for (const std::size_t at : {0, 5, 8, 11, 14, 17})
        if (!is_digits(text.substr(at, at == 0 ? 4 : 2))) return false;
    if (text.size() > 19) {
        const std::string_view fraction = text.substr(20);
        if (text[19] != '.' || fraction.empty() || fraction.size() > 6 || !is_digits(fraction))
            return false;
    }
    // ok() rejects days the calendar lacks, such as 2023-02-29.
    const std::chrono::year_month_day date{std::chrono::year{number_at(text, 0, 4)},
                                           std::chrono::month(unsigned(number_at(text, 5, 2))),
                                           std::chrono::day(unsigned(number_at(text, 8, 2)))};
    return date.ok() && number_at(text, 11, 2) <= 23 && number_at(text, 14, 2) <= 59 &&
           number_at(text, 17, 2) <= 59;
}

}  // namespace

// Returns false, with out untouched, when the text cannot be parsed.
bool append_stored_datetime(std::string& out, std::string_view stored, bool with_zone) {
    if (!is_stored_form(stored)) {
        const auto value = parse_datetime(stored);
        if (!value) return false;
        out += with_zone ? to_api_text(*value) : due_date_text(*value);
        return true;
    }
    out.append(stored.data(), 10);
    out += 'T';
    out.append(stored.data() + 11, 8);
    // A fraction of only zeros is left out, as due_date_text does.
    if (stored.size() > 19 && stored.find_first_not_of('0', 20) != std::string_view::npos) {
        out.append(stored.data() + 19, stored.size() - 19);
        // Pads to six digits: ".5" makes 21 characters, so five zeros follow. The form check caps
        // the size at 26, so this cannot underflow.
        out.append(26 - stored.size(), '0');
    }
    if (with_zone) out += 'Z';
    return true;
}

std::string due_date_text(const DateTime& value) {
    std::string text = to_storage_text(value);  // YYYY-MM-DD HH:MM:SS.ffffff
    text[10] = 'T';
    if (text.ends_with(".000000")) text.resize(text.size() - 7);
    return text;
}

// Works on a copy; anything but an array comes back unchanged, and values that are empty, not text
// or unparsable stay as they were.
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
