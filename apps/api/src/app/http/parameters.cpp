/*
 * Reads single query and path parameters as integers or booleans and throws a 422 HttpError at the
 * first value it refuses. whole_number() serves both the query and the path, differing only in the
 * `where` that ends up in "loc". Range checks belong to integer_query() alone and come after
 * parsing.
 */
#include "app/http/parameters.hpp"

#include <charconv>
#include <optional>
#include <string>

#include "app/http/http_error.hpp"
#include "app/text.hpp"

namespace teskar::api::http {
namespace {

// Returns the error rather than throwing it, so that `throw` stands at the call. "ctx" appears
// only when a context is passed.
HttpError invalid(const char* where, std::string_view name, const char* type,
                  const std::string& message, const std::string& input, Json context = nullptr) {
    Json error{{"type", type},
               {"loc", {where, std::string(name)}},
               {"msg", message},
               {"input", input}};
    if (!context.is_null()) error["ctx"] = std::move(context);
    return HttpError(422, Json::array({error}));
}

std::optional<std::int64_t> parse_whole_number(std::string_view raw) {
    const std::string text = trim(raw);
    // A view into `text`, which has to stay alive until from_chars() is done.
    std::string_view digits = text;
    // from_chars() does not accept a leading plus, so one is dropped: " +42 " reads as 42.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Requiring `end` to be the end of the text refuses "12abc", which from_chars() would read as
    // 12. A number beyond 64 bits sets `error` and is refused the same way.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::int64_t whole_number(const char* where, std::string_view name, const std::string& raw) {
    const auto value = parse_whole_number(raw);
    if (!value)
        throw invalid(where, name, "int_parsing",
                      "Input should be a valid integer, unable to parse string as an integer",
                      raw);
    return *value;
}

}  // namespace

std::int64_t integer_query(const Request& request, std::string_view name, std::int64_t fallback,
                           std::int64_t min, std::int64_t max) {
    const auto raw = request.query(name);
    // The fallback is returned as it is, without a check against `min` and `max`.
    if (!raw) return fallback;
    const std::int64_t value = whole_number("query", name, *raw);
    // Both bounds are inclusive: with `min` 1, "1" passes and "0" is refused with "ctx" {"ge": 1}.
    if (value < min)
        throw invalid("query", name, "greater_than_equal",
                      "Input should be greater than or equal to " + std::to_string(min), *raw,
                      {{"ge", min}});
    if (value > max)
        throw invalid("query", name, "less_than_equal",
                      "Input should be less than or equal to " + std::to_string(max), *raw,
                      {{"le", max}});
    return value;
}

bool boolean_query(const Request& request, std::string_view name, bool fallback) {
    const auto raw = request.query(name);
    if (!raw) return fallback;
    // Only the whole word counts, after trimming and lowering: " TRUE " is true, while an empty
    // value matches neither list and is refused.
    const std::string word = to_lower(trim(*raw));
    for (const char* yes : {"1", "true", "t", "yes", "y", "on"})
        if (word == yes) return true;
    for (const char* no : {"0", "false", "f", "no", "n", "off"})
        if (word == no) return false;
    throw invalid("query", name, "bool_parsing",
                  "Input should be a valid boolean, unable to interpret input", *raw);
}

std::int64_t integer_path(const Request& request, std::string_view name) {
    return whole_number("path", name, request.path_param(name));
}

}  // namespace teskar::api::http
