/*
 * Turns the texts and JSON values of the legacy files into dates, flags, numbers and lists. Input
 * that does not fit is answered with nothing, false or an empty list and not reported, so callers
 * that care must test for it. Dates and lists are tried form by form, from the strictest to the
 * loosest, and the first form that fits wins. The JSON readers hand texts on to the cell readers,
 * so a value means the same in a JSON file as in a CSV cell.
 */
#include "app/importer/value_readers.hpp"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>

#include "app/text.hpp"

namespace teskar::api::importer {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_space(char c) { return c == ' ' || c == '\t'; }

// The defaults stand for what a pattern leaves out, so a date alone means midnight. Values are
// unchecked until to_datetime.
struct Civil {
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// strptime-like: "Y" four digits; "m", "d", "H", "M", "S" one or two digits; a blank
// one or more blanks; any other character itself.
constexpr std::array<std::string_view, 5> kPatterns = {"Y-m-d H:M:S", "Y-m-d H:M", "Y-m-d",
                                                       "m/d/Y H:M", "m/d/Y"};

// Takes as many digits as it may and leaves `text` untouched when there are too few. Callers ask
// for at most four digits, so the int cannot overflow.
std::optional<int> take_number(std::string_view& text, std::size_t min_digits,
                               std::size_t max_digits) {
    std::size_t count = 0;
    int value = 0;
    while (count < max_digits && count < text.size() && is_digit(text[count]))
        value = value * 10 + (text[count++] - '0');
    if (count < min_digits) return std::nullopt;
    text.remove_prefix(count);
    return value;
}

// Walks pattern and text together without ever stepping back. For "m/d/Y" and "3/15/2024" it takes
// 3, a slash, 15, a slash and 2024. Letter case matters in the pattern: "m" is the month, "M" the
// minute.
std::optional<Civil> match_pattern(std::string_view pattern, std::string_view text) {
    Civil civil;
    for (const char token : pattern) {
        if (token == ' ') {
            if (text.empty() || !is_space(text.front())) return std::nullopt;
            while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
            continue;
        }
        int* field = nullptr;
        switch (token) {
            case 'Y':
                field = &civil.year;
                break;
            case 'm':
                field = &civil.month;
                break;
            case 'd':
                field = &civil.day;
                break;
            case 'H':
                field = &civil.hour;
                break;
            case 'M':
                field = &civil.minute;
                break;
            case 'S':
                field = &civil.second;
                break;
        }
        // No field means that the token is a separator, which must stand in the text as it is.
        if (!field) {
            if (text.empty() || text.front() != token) return std::nullopt;
            text.remove_prefix(1);
            continue;
        }
        const auto value = token == 'Y' ? take_number(text, 4, 4) : take_number(text, 1, 2);
        if (!value) return std::nullopt;
        *field = *value;
    }
    // Left-over text refuses the match. "2024-01-05T10:30Z" fits "Y-m-d" in its first ten
    // characters, and must fail here to reach the ISO parser with its time.
    if (!text.empty()) return std::nullopt;
    return civil;
}

std::optional<DateTime> to_datetime(const Civil& c) {
    using namespace std::chrono;
    const year_month_day date{year{c.year}, month(unsigned(c.month)), day(unsigned(c.day))};
    // Refuses days the calendar lacks, such as February 30, as well as hour 24 and second 60.
    // Negative values need no test, as the fields are read from digits alone.
    if (!date.ok() || c.hour > 23 || c.minute > 59 || c.second > 59) return std::nullopt;
    // No offset is applied: the written time is taken as UTC.
    const auto point = sys_days(date) + hours(c.hour) + minutes(c.minute) + seconds(c.second);
    return DateTime{duration_cast<microseconds>(point.time_since_epoch()).count()};
}

// [ item (, item)* ,? ] with items in single or double quotes (backslash escapes) or
// numbers; nothing for any other text.
class ListLiteral {
  public:
    // Keeps only a view, so the text must outlive the parser. One object serves one parse, since
    // the position is never set back.
    explicit ListLiteral(std::string_view text) : text_(text) {}

    std::optional<std::vector<std::string>> parse() {
        std::vector<std::string> items;
        if (!take('[')) return std::nullopt;
        skip_blanks();
        if (take(']')) return finish(items);
        while (true) {
            // A text that does not open with a quote leaves the position alone, so number_item
            // starts at the same character. After an unclosed quote the position is at the end,
            // and number_item fails as well.
            auto item = quoted_item();
            if (!item) item = number_item();
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
            skip_blanks();
            if (take(']')) return finish(items);
            if (!take(',')) return std::nullopt;
            skip_blanks();
            // Accepts a comma before the closing bracket, as in ['a', 'b',].
            if (take(']')) return finish(items);
        }
    }

  private:
    std::optional<std::vector<std::string>> finish(std::vector<std::string>& items) {
        skip_blanks();
        // Only blanks may follow the bracket; "['a'] x" is no list and goes back to the caller as
        // plain text.
        if (pos_ != text_.size()) return std::nullopt;
        return std::move(items);
    }
    bool take(char c) {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void skip_blanks() {
        while (pos_ < text_.size() &&
               (is_space(text_[pos_]) || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }
    std::optional<std::string> quoted_item() {
        if (pos_ >= text_.size() || (text_[pos_] != '\'' && text_[pos_] != '"'))
            return std::nullopt;
        const char quote = text_[pos_++];
        std::string item;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == quote) return item;
            // A backslash that ends the text is kept as a character, but the quote is then
            // unclosed and the whole list is refused.
            if (c != '\\' || pos_ >= text_.size()) {
                item += c;
                continue;
            }
            const char escaped = text_[pos_++];
            switch (escaped) {
                case 'n':
                    item += '\n';
                    break;
                case 't':
                    item += '\t';
                    break;
                case 'r':
                    item += '\r';
                    break;
                case '\\':
                case '\'':
                case '"':
                    item += escaped;
                    break;
                default:  // unknown escapes stay as written
                    item += '\\';
                    item += escaped;
            }
        }
        return std::nullopt;
    }
    std::optional<std::string> number_item() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != ']') ++pos_;
        const std::string written = trim(text_.substr(start, pos_ - start));
        if (!read_number(written)) return std::nullopt;
        // Returns the digits as written and not the parsed value, so 007 and 1.50 keep their
        // zeros.
        return written;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

std::vector<std::string> kept_items(std::vector<std::string> items) {
    std::vector<std::string> kept;
    for (auto& item : items)
        if (std::string trimmed = trim(item); !trimmed.empty()) kept.push_back(std::move(trimmed));
    return kept;
}

// Nothing means "not an array", which differs from an array without items: for "[]" read_list
// stops with an empty list and tries no other form.
std::optional<std::vector<std::string>> json_array_items(const Json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<std::string> items;
    for (const Json& item : value)
        if (!item.is_null()) items.push_back(json_text(&item));
    return kept_items(std::move(items));
}

}  // namespace

std::optional<DateTime> read_datetime(Cell value) {
    if (!value) return std::nullopt;
    const std::string text = trim(*value);
    if (text.empty() || text == "NaT" || text == "nan") return std::nullopt;
    for (const std::string_view pattern : kPatterns) {
        const auto civil = match_pattern(pattern, text);
        if (!civil) continue;
        // A text may fit a pattern and still be no real date, as "2024-02-30"; the search then
        // goes on.
        if (const auto value = to_datetime(*civil)) return value;
    }
    return parse_datetime(text);
}

bool read_flag(Cell value) {
    if (!value) return false;
    const std::string word = to_lower(trim(*value));
    return word == "1" || word == "y" || word == "yes" || word == "true";
}

std::optional<double> read_number(Cell value) {
    if (!value) return std::nullopt;
    std::string text = trim(*value);
    // The shape first: from_chars would also take "inf", "nan" and hexadecimal forms.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    }
    // Counts digits on both sides of the point, so "5." and ".5" pass while "." and a lone sign do
    // not.
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        while (i < text.size() && is_digit(text[i])) ++i, ++exponent_digits;
        if (exponent_digits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    // from_chars refuses a leading plus. The shape check has already turned away "+-5", which
    // would otherwise pass as -5 once the plus is gone.
    if (text.front() == '+') text.erase(0, 1);
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // A number beyond the range of double, such as 1e999, gives nothing rather than infinity.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(number))
        return std::nullopt;
    return number;
}

double read_number(Cell value, double fallback) { return read_number(value).value_or(fallback); }

std::vector<std::string> read_list(Cell value) {
    if (!value) return {};
    const std::string text = trim(*value);
    if (text.empty()) return {};
    // With exceptions off, a text that is not JSON gives a discarded value, which is no array. A
    // plain 5 is valid JSON but no array either, and ends as the single item "5" below.
    const Json parsed = Json::parse(text, nullptr, false);
    if (auto items = json_array_items(parsed)) return *items;
    if (auto items = ListLiteral(text).parse()) return kept_items(std::move(*items));
    std::string joined = text;
    // Brings the three separators to one, so "a|b, c" splits into a, b and c. Items of the two
    // list forms above keep such characters.
    for (char& c : joined)
        if (c == '|' || c == ',') c = ';';
    std::vector<std::string> pieces;
    std::string_view rest = joined;
    while (true) {
        const auto semicolon = rest.find(';');
        // Without a further semicolon, substr takes all that is left, so the last piece is added
        // before the loop ends.
        pieces.emplace_back(rest.substr(0, semicolon));
        if (semicolon == std::string_view::npos) break;
        rest.remove_prefix(semicolon + 1);
    }
    return kept_items(std::move(pieces));
}

bool json_truth(const Json& value) {
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    // nlohmann's empty() counts a text as one value, never as empty.
    if (value.is_string()) return !value.get_ref<const std::string&>().empty();
    if (value.is_array() || value.is_object()) return !value.empty();
    return true;
}

// The pointer leads into `object` and is good only as long as that value lives unchanged.
const Json* json_member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::string json_text(const Json* value) {
    if (!value || value->is_null()) return "";
    if (value->is_string()) return value->get<std::string>();
    if (value->is_boolean()) return flag_text(value->get<bool>());
    return value->dump();
}

std::vector<std::string> json_list(const Json* value) {
    if (!value || value->is_null()) return {};
    if (auto items = json_array_items(*value)) return *items;
    // A bare number goes through its text: 5 becomes the one item "5".
    return read_list(json_text(value));
}

std::optional<double> json_number(const Json* value) {
    if (!value) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) return read_number(value->get_ref<const std::string&>());
    // A boolean ends here too: true is not read as 1.
    return std::nullopt;
}

}  // namespace teskar::api::importer
