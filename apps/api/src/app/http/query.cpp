/*
 * Checks a request's query against a list of declared parameters and keeps the results as JSON
 * values by name. The *_param() functions build the declarations; the QueryValues constructor
 * looks each one up in the request, passes what it finds to check() and throws the collected
 * errors together. Afterwards the typed accessors convert the stored JSON back, so the form
 * check() stores for a type has to match what its accessor reads. integer_path() stands apart and
 * handles one path segment with the same parser and error shape.
 */
#include "app/http/query.hpp"

#include <charconv>
#include <stdexcept>

#include "app/schemas/validation.hpp"
#include "app/text.hpp"

namespace teskar::api::http {
namespace {

// Builds one entry of a 422 answer without throwing, so that the constructor can gather several.
// Input that is not UTF-8 is replaced by a fixed text.
Json error_object(const char* where, std::string_view name, const char* type, std::string message,
                  const std::string& input, Json context = nullptr) {
    Json error{{"type", type},
               {"loc", {where, std::string(name)}},
               {"msg", std::move(message)},
               // Cut so that a huge value never fills an answer or a log line.
               {"input", is_utf8(input) ? utf8_prefix(input, 500) : std::string("<not UTF-8>")}};
    if (!context.is_null()) error["ctx"] = std::move(context);
    return error;
}

std::optional<std::int64_t> parse_whole_number(std::string_view raw) {
    const std::string text = trim(raw);
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text must be consumed and fit 64 bits: "7x" stops early and "99999999999999999999"
    // overflows, and both give nothing.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// Three outcomes: true, false, or nothing for a word in neither list.
std::optional<bool> parse_flag(std::string_view raw) {
    const std::string word = to_lower(trim(raw));
    for (const char* yes : {"1", "true", "t", "yes", "y", "on"})
        if (word == yes) return true;
    for (const char* no : {"0", "false", "f", "no", "n", "off"})
        if (word == no) return false;
    return std::nullopt;
}

std::string quoted_choices(const std::vector<std::string>& choices) {
    std::string text;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        // " or " goes before the last word only, ", " before the others: three choices read 'a',
        // 'b' or 'c', and a single one has no separator.
        if (i) text += i + 1 == choices.size() ? " or " : ", ";
        text += "'" + choices[i] + "'";
    }
    return text;
}

// The validated value of one parameter, or the error object that refuses it.
struct Checked {
    Json value;
    // Null means the value was accepted. Callers must test this and not `value`, which is null on
    // a refusal.
    Json error;
};

Checked check_integer(const QueryParam& param, const std::string& raw) {
    const auto value = parse_whole_number(raw);
    if (!value)
        return {nullptr, error_object("query", param.name, "int_parsing",
                                      "Input should be a valid integer, unable to parse string as "
                                      "an integer",
                                      raw)};
    // A bound that is not set is not checked; one that is set is inclusive.
    if (param.minimum && *value < *param.minimum)
        return {nullptr, error_object("query", param.name, "greater_than_equal",
                                      "Input should be greater than or equal to " +
                                          std::to_string(*param.minimum),
                                      raw, {{"ge", *param.minimum}})};
    if (param.maximum && *value > *param.maximum)
        return {nullptr, error_object("query", param.name, "less_than_equal",
                                      "Input should be less than or equal to " +
                                          std::to_string(*param.maximum),
                                      raw, {{"le", *param.maximum}})};
    return {*value, nullptr};
}

Checked check(const QueryParam& param, const std::string& raw) {
    // Comes before the switch so that the length counts, the comparisons and the stored JSON text
    // deal with valid UTF-8 only.
    if (!is_utf8(raw))
        return {nullptr, error_object("query", param.name, "string_unicode",
                                      "Input should be a valid string, unable to parse raw data "
                                      "as a unicode string",
                                      raw)};
    switch (param.type) {
        case QueryType::Integer:
            return check_integer(param, raw);
        case QueryType::Boolean:
            // Tests whether a flag was read, not its value: "off" gives a flag holding false,
            // which is accepted.
            if (const auto flag = parse_flag(raw)) return {*flag, nullptr};
            return {nullptr, error_object("query", param.name, "bool_parsing",
                                          "Input should be a valid boolean, unable to interpret "
                                          "input",
                                          raw)};
        case QueryType::Text:
            // Lengths are counted in characters, not bytes, so "é" counts as one. The text is
            // neither trimmed before counting nor when stored.
            if (param.min_length && utf8_length(raw) < *param.min_length)
                return {nullptr, error_object("query", param.name, "string_too_short",
                                              "String should have at least " +
                                                  std::to_string(*param.min_length) + " characters",
                                              raw, {{"min_length", *param.min_length}})};
            if (param.max_length && utf8_length(raw) > *param.max_length)
                return {nullptr, error_object("query", param.name, "string_too_long",
                                              "String should have at most " +
                                                  std::to_string(*param.max_length) + " characters",
                                              raw, {{"max_length", *param.max_length}})};
            return {raw, nullptr};
        case QueryType::Choice:
            // Compared exactly, without trimming or lowering: "Asc" does not match a choice "asc".
            for (const std::string& word : param.choices)
                if (raw == word) return {raw, nullptr};
            return {nullptr, error_object("query", param.name, "literal_error",
                                          "Input should be " + quoted_choices(param.choices), raw,
                                          {{"expected", quoted_choices(param.choices)}})};
        case QueryType::DateTime:
            // Stored as a plain integer of microseconds, from which datetime() rebuilds the
            // DateTime.
            if (const auto moment = parse_storable_datetime(trim(raw)))
                return {moment->micros, nullptr};
            return {nullptr, error_object("query", param.name, "datetime_parsing",
                                          "Input should be a valid datetime", raw,
                                          schemas::datetime_refusal_context(trim(raw)))};
        case QueryType::Date:
            // The length test keeps out datetimes with a time part, which the parser alone would
            // accept. The trimmed text is what gets stored, since date() cuts it at fixed
            // positions.
            if (const std::string text = trim(raw);
                text.size() == 10 && parse_storable_datetime(text))
                return {text, nullptr};
            return {nullptr, error_object("query", param.name, "date_parsing",
                                          "Input should be a valid date in the format YYYY-MM-DD",
                                          raw, schemas::datetime_refusal_context(trim(raw)))};
    }
    // Each case above returns, so only a `type` outside the enumeration gets here.
    throw std::logic_error("unknown query parameter type");
}

// Common start of the declarations: `fallback` stays null, the bounds stay unset and the parameter
// is optional until the caller changes that.
QueryParam declared(std::string name, QueryType type) {
    QueryParam param;
    param.name = std::move(name);
    param.type = type;
    return param;
}

}  // namespace

// `fallback` is not compared with the bounds, here or later, so it may lie outside them on purpose
// or by mistake.
QueryParam integer_param(std::string name, std::int64_t fallback, std::int64_t min,
                         std::int64_t max) {
    QueryParam param = declared(std::move(name), QueryType::Integer);
    param.fallback = fallback;
    param.minimum = min;
    param.maximum = max;
    return param;
}

QueryParam boolean_param(std::string name, bool fallback) {
    QueryParam param = declared(std::move(name), QueryType::Boolean);
    param.fallback = fallback;
    return param;
}

// Sets no lower bound: an empty value is accepted as text and stays distinct from a parameter left
// out.
QueryParam text_param(std::string name, std::size_t max_length) {
    QueryParam param = declared(std::move(name), QueryType::Text);
    param.max_length = max_length;
    return param;
}

// With `min_length` 1, a parameter left out is refused as "missing" and an empty one as
// "string_too_short".
QueryParam required_text_param(std::string name, std::size_t min_length, std::size_t max_length) {
    QueryParam param = text_param(std::move(name), max_length);
    param.min_length = min_length;
    param.required = true;
    return param;
}

// The order of `choices` matters to clients, as the refusal message lists them in it.
QueryParam choice_param(std::string name, std::vector<std::string> choices) {
    QueryParam param = declared(std::move(name), QueryType::Choice);
    param.choices = std::move(choices);
    return param;
}

QueryParam datetime_param(std::string name) {
    return declared(std::move(name), QueryType::DateTime);
}

QueryParam date_param(std::string name) { return declared(std::move(name), QueryType::Date); }

QueryValues::QueryValues(const std::vector<QueryParam>& declared, const Request& request) {
    Json errors = Json::array();
    // Walks the declarations, not the request, so a parameter the route did not declare goes
    // unnoticed.
    for (const QueryParam& param : declared) {
        const auto raw = request.query(param.name);
        if (!raw) {
            if (param.required)
                errors.push_back({{"type", "missing"},
                                  {"loc", {"query", param.name}},
                                  {"msg", "Field required"},
                                  {"input", nullptr}});
            // Stored without passing check(). A required parameter gets its null here too, but its
            // error makes the constructor throw below.
            values_[param.name] = param.fallback;
            continue;
        }
        Checked checked = check(param, *raw);
        if (!checked.error.is_null()) errors.push_back(std::move(checked.error));
        values_[param.name] = std::move(checked.value);
    }
    // Thrown only after the loop, so one answer names all refused parameters. No QueryValues
    // object comes into being then, so the nulls stored for refused values are never read.
    if (!errors.empty()) throw HttpError(422, std::move(errors));
}

const Json& QueryValues::value(std::string_view name) const {
    const auto found = values_.find(name);
    // An undeclared name throws, while a declared parameter without a value is found and holds
    // null. The accessors that return an optional rely on that difference.
    if (found == values_.end())
        throw std::logic_error("Query parameter " + std::string(name) + " is not declared");
    return *found;
}

// Reads without a null check: integer_param() sets a fallback, so a number is there even when the
// query left it out.
std::int64_t QueryValues::integer(std::string_view name) const {
    return value(name).get<std::int64_t>();
}

bool QueryValues::boolean(std::string_view name) const { return value(name).get<bool>(); }

// Serves choices as well, since check() stores both as the text sent.
std::optional<std::string> QueryValues::text(std::string_view name) const {
    const Json& found = value(name);
    if (found.is_null()) return std::nullopt;
    return found.get<std::string>();
}

std::optional<DateTime> QueryValues::datetime(std::string_view name) const {
    const Json& found = value(name);
    if (found.is_null()) return std::nullopt;
    return DateTime{found.get<std::int64_t>()};
}

std::optional<std::chrono::year_month_day> QueryValues::date(std::string_view name) const {
    const Json& found = value(name);
    if (found.is_null()) return std::nullopt;
    const std::string text = found.get<std::string>();
    // Relies on the ten characters stored by check(): "2024-03-09" is cut into "2024" at 0, "03"
    // at 5 and "09" at 8, giving 2024, 3 and 9.
    return std::chrono::year_month_day{
        std::chrono::year{std::stoi(text.substr(0, 4))},
        std::chrono::month{static_cast<unsigned>(std::stoi(text.substr(5, 2)))},
        std::chrono::day{static_cast<unsigned>(std::stoi(text.substr(8, 2)))}};
}

std::int64_t integer_path(const Request& request, std::string_view name) {
    const std::string raw = request.path_param(name);
    const auto value = parse_whole_number(raw);
    // Thrown at once, as an array of one error, so clients read the same shape as from the
    // constructor. No range applies: zero and negative numbers pass.
    if (!value)
        throw HttpError(422, Json::array({error_object(
                                 "path", name, "int_parsing",
                                 "Input should be a valid integer, unable to parse string as an "
                                 "integer",
                                 raw)}));
    return *value;
}

}  // namespace teskar::api::http
