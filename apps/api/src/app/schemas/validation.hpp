#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/datetime.hpp"
#include "app/json.hpp"
#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

// The "ctx" of a refused date-time or date text: why a well-formed one is refused (its
// year lies outside 1 to 9999), or null when it is not well-formed.
Json datetime_refusal_context(std::string_view text);

// A request body that passed its record's checks. Accessors name the field; asking for
// a field the record does not declare, or for the value of a field that has none
// (left out without a default, or null), is a programming error (std::logic_error).
class Record {
  public:
    Record(const RecordSpec& spec, Json values, std::vector<std::string> sent);

    const RecordSpec& spec() const { return *spec_; }
    // Every field the body sent and every default, in declared order. Date-times and
    // dates stay the text the client sent.
    const Json& values() const { return values_; }

    // The body named the field (a null counts): what update routes apply.
    bool has(std::string_view name) const;
    // Sent as null, or left out with a null default.
    bool is_null(std::string_view name) const;

    std::string text(std::string_view name) const;
    std::optional<std::string> optional_text(std::string_view name) const;
    std::int64_t integer(std::string_view name) const;
    std::optional<std::int64_t> optional_integer(std::string_view name) const;
    double number(std::string_view name) const;
    std::optional<double> optional_number(std::string_view name) const;
    bool boolean(std::string_view name) const;
    std::optional<bool> optional_boolean(std::string_view name) const;
    // Naive values as they are, values with an offset converted to UTC.
    DateTime datetime(std::string_view name) const;
    std::optional<DateTime> optional_datetime(std::string_view name) const;
    std::chrono::year_month_day date(std::string_view name) const;
    std::vector<std::string> texts(std::string_view name) const;
    // The validated JSON of the field (objects and tables).
    const Json& value(std::string_view name) const;

  private:
    const Json* find(std::string_view name) const;  // nullptr: no value (absent or null)
    const Json& require(std::string_view name) const;

    const RecordSpec* spec_;
    Json values_;
    std::vector<std::string> sent_;
};

// Reads a request body as `spec`. A body that is not JSON, not an object, or breaks a
// field's rules is refused with DomainError (Refusal::Invalid) whose detail lists every error as
// {"type", "loc": ["body", field, ...], "msg", "input"[, "ctx"]}. Unknown keys are ignored.
Record validate(const RecordSpec& spec, std::string_view body);
Record validate_json(const RecordSpec& spec, const Json& body);

}  // namespace teskar::api::schemas
