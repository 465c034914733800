#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/datetime.hpp"
#include "app/json.hpp"

// How the legacy files' texts become values. A missing value (an absent column or
// key) is std::nullopt.
namespace teskar::api::importer {

using Cell = std::optional<std::string_view>;

// Trimmed text against "%Y-%m-%d %H:%M:%S", "%Y-%m-%d %H:%M", "%Y-%m-%d",
// "%m/%d/%Y %H:%M", "%m/%d/%Y" (the whole text; one or two digits for month, day and
// time fields), then as ISO 8601 with an optional offset, which is applied. Nothing for
// a missing or blank value, "NaT", "nan" or a text that matches none.
std::optional<DateTime> read_datetime(Cell value);

// True exactly for "1", "y", "yes" and "true" (trimmed, any letter case).
bool read_flag(Cell value);

// Decimal text with an optional sign, fraction and exponent, blanks around it allowed;
// nothing for anything else (also "nan" and "inf") and for a missing value.
std::optional<double> read_number(Cell value);
double read_number(Cell value, double fallback);

// A missing or blank value gives no items. Otherwise the trimmed text as a JSON array,
// else as a bracketed list of quoted texts or numbers (numbers as written), else split
// at every "|", "," and ";". Items trimmed, empty ones dropped.
std::vector<std::string> read_list(Cell value);

// false, null, 0, "", [] and {} are false; every other value is true.
bool json_truth(const Json& value);

// The value of `key` in `object` (which may be any JSON value); nullptr when absent.
const Json* json_member(const Json& object, std::string_view key);

// A JSON value as text: a string as it is, nothing (nullptr, null) as "", "True" or
// "False" for a boolean, others in their JSON form.
std::string json_text(const Json* value);

// A JSON array's items as trimmed texts, empty ones (and nulls) dropped; a text read by
// read_list; nothing or null gives no items.
std::vector<std::string> json_list(const Json* value);

// A JSON number, or a text read by read_number; nothing for anything else.
std::optional<double> json_number(const Json* value);

}  // namespace teskar::api::importer
