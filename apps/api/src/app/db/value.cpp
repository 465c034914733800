/*
 * Converts cells read from the database into C++ types; from_value picks the reader by the type it
 * is asked for. Each reader tries the type itself first, then other forms the value may have been
 * stored in. A cell that fits none of them, NULL included, reaches unreadable(), which throws
 * DatabaseError, so optional members have their NULL handled in from_value before a reader is
 * called.
 */
#include "app/db/value.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "app/db/errors.hpp"

namespace teskar::api::db {
namespace {

// Being [[noreturn]], it can end a reader that must return a value. Booleans, date-times and JSON
// are not spelled out in the message.
[[noreturn]] void unreadable(const std::string& what, const char* type, const Value& cell) {
    std::string shown;
    if (is_null_value(cell))
        shown = "NULL";
    else if (const auto* text = std::get_if<std::string>(&cell))
        shown = "'" + *text + "'";
    else if (const auto* number = std::get_if<std::int64_t>(&cell))
        shown = std::to_string(*number);
    else if (const auto* real = std::get_if<double>(&cell))
        shown = std::to_string(*real);
    else
        shown = "a value of another type";
    throw DatabaseError(what + ": cannot read " + shown + " as " + type);
}

// The whole text must be the number: "12" gives 12, while "12a", " 12", an empty text and a number
// beyond 64 bits give nothing.
std::optional<std::int64_t> parse_integer(const std::string& text) {
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

std::optional<double> parse_double(const std::string& text) {
    // Without this check an empty text would pass as 0, since strtod stops where it began and that
    // is also the text's end.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return number;
}

}  // namespace

std::int64_t read_integer(const Value& cell, const std::string& what) {
    if (const auto* number = std::get_if<std::int64_t>(&cell)) return *number;
    if (const auto* flag = std::get_if<bool>(&cell)) return *flag ? 1 : 0;
    if (const auto* real = std::get_if<double>(&cell)) {
        if (std::trunc(*real) == *real) return static_cast<std::int64_t>(*real);
    }
    if (const auto* text = std::get_if<std::string>(&cell)) {
        if (const auto number = parse_integer(*text)) return *number;
    }
    unreadable(what, "an integer", cell);
}

double read_double(const Value& cell, const std::string& what) {
    if (const auto* real = std::get_if<double>(&cell)) return *real;
    if (const auto* number = std::get_if<std::int64_t>(&cell)) return static_cast<double>(*number);
    if (const auto* text = std::get_if<std::string>(&cell)) {
        if (const auto number = parse_double(*text)) return *number;
    }
    unreadable(what, "a number", cell);
}

bool read_boolean(const Value& cell, const std::string& what) {
    if (const auto* flag = std::get_if<bool>(&cell)) return *flag;
    if (const auto* number = std::get_if<std::int64_t>(&cell)) {
        // Other integers are refused rather than taken as true: 2 goes on to unreadable().
        if (*number == 0 || *number == 1) return *number == 1;
    }
    if (const auto* text = std::get_if<std::string>(&cell)) {
        // PostgreSQL writes booleans as t and f. The comparison is exact, so "TRUE" is refused.
        if (*text == "1" || *text == "t" || *text == "true") return true;
        if (*text == "0" || *text == "f" || *text == "false") return false;
    }
    unreadable(what, "a boolean", cell);
}

std::string read_text(const Value& cell, const std::string& what) {
    if (const auto* text = std::get_if<std::string>(&cell)) return *text;
    // SQLite keeps what it is given; a number in a text column reads as its digits.
    if (const auto* number = std::get_if<std::int64_t>(&cell)) return std::to_string(*number);
    unreadable(what, "text", cell);
}

DateTime read_datetime(const Value& cell, const std::string& what) {
    if (const auto* value = std::get_if<DateTime>(&cell)) return *value;
    if (const auto* text = std::get_if<std::string>(&cell)) {
        if (const auto parsed = parse_datetime(*text)) return *parsed;
    }
    unreadable(what, "a date-time", cell);
}

Json read_json(const Value& cell, const std::string& what) {
    if (const auto* value = std::get_if<Json>(&cell)) return *value;
    if (const auto* text = std::get_if<std::string>(&cell)) {
        // The false turns off the parser's own exceptions: broken text comes back as a discarded
        // value and ends as a DatabaseError naming the column. The text null is valid JSON and
        // returns a JSON null, unlike a NULL cell, which is an error here.
        Json parsed = Json::parse(*text, nullptr, false);
        if (!parsed.is_discarded()) return parsed;
    }
    unreadable(what, "JSON", cell);
}

}  // namespace teskar::api::db
