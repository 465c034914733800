#pragma once

#include <string>

#include "app/json.hpp"
#include "app/services/people_time.hpp"

// How the values of a summary read for people in its documents and e-mails.
namespace teskar::api::end_of_shift {

// A text value, or "—" for null, a missing value or an empty text; other values as
// their JSON text.
std::string text_or_dash(const Json& value);

// A snapshot value: "—" for null or an empty text, a text that reads as a date-time
// (naive taken as UTC, an offset converted) as time_for_people in `zone`, anything else
// as text_or_dash.
std::string snapshot_value_text(const Json& value, const DisplayZone& zone);

// A metric as a number for people: a whole number as its digits, any other number with
// at least one decimal (2.5, 3.0); `missing` for null or no value.
std::string metric_text(const Json& value, const std::string& missing);

}  // namespace teskar::api::end_of_shift
