#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/datetime.hpp"
#include "app/http/request.hpp"
#include "app/json.hpp"

// Declared query parameters and their validated values. A refused value gets a 422 of
// the same shape as a refused body: {"type", "loc": ["query", name], "msg", "input"[, "ctx"]}.
namespace teskar::api::http {

enum class QueryType { Integer, Boolean, Text, Choice, DateTime, Date };

struct QueryParam {
    std::string name;
    QueryType type = QueryType::Text;
    Json fallback;                                      // the value when left out; null: no value
    std::optional<std::int64_t> minimum, maximum;       // inclusive, integers
    std::optional<std::size_t> min_length, max_length;  // characters, texts
    bool required = false;                              // left out: refused (no fallback)
    std::vector<std::string> choices;                   // the words of a Choice
    std::string description;

    QueryParam& described(std::string text) {
        description = std::move(text);
        return *this;
    }
};

// A whole number from `min` to `max`, `fallback` when left out.
QueryParam integer_param(std::string name, std::int64_t fallback, std::int64_t min,
                         std::int64_t max);
// "true"/"false" and their usual spellings (1/0, yes/no, on/off, t/f, y/n, any case).
QueryParam boolean_param(std::string name, bool fallback);
// Any UTF-8 text of at most `max_length` characters, no value when left out.
QueryParam text_param(std::string name, std::size_t max_length = 255);
// UTF-8 text of `min_length` to `max_length` characters that must be given.
QueryParam required_text_param(std::string name, std::size_t min_length, std::size_t max_length);
// One of `choices` exactly, no value when left out.
QueryParam choice_param(std::string name, std::vector<std::string> choices);
// ISO-8601 as parse_datetime reads it (an offset is converted to UTC), no value when left out.
QueryParam datetime_param(std::string name);
// YYYY-MM-DD, no value when left out.
QueryParam date_param(std::string name);

// The query of one request, checked against the route's declarations.
class QueryValues {
  public:
    QueryValues() = default;
    // Every error of every parameter in declared order, as one 422 HttpError.
    QueryValues(const std::vector<QueryParam>& declared, const Request& request);

    // Accessors name a declared parameter; another name is a programming error
    // (std::logic_error), as is integer()/boolean() of one without a value.
    std::int64_t integer(std::string_view name) const;
    bool boolean(std::string_view name) const;
    std::optional<std::string> text(std::string_view name) const;
    std::optional<DateTime> datetime(std::string_view name) const;
    std::optional<std::chrono::year_month_day> date(std::string_view name) const;

  private:
    const Json& value(std::string_view name) const;

    Json values_ = Json::object();
};

// A path segment that must be a whole number (422 with loc ["path", name] otherwise).
std::int64_t integer_path(const Request& request, std::string_view name);

}  // namespace teskar::api::http
