/*
 * Turns JSON values from a summary into the text people read. snapshot_value_text tries a string
 * as a date-time first and leaves the rest to text_or_dash, while metric_text formats numbers and
 * hands over what is neither number nor null.
 */
#include "app/services/end_of_shift/display.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/datetime.hpp"
#include "app/services/end_of_shift/end_of_shift_vocabulary.hpp"

namespace teskar::api::end_of_shift {

std::string text_or_dash(const Json& value) {
    if (value.is_null()) return std::string(kEmptyText);
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        return text.empty() ? std::string(kEmptyText) : text;
    }
    return value.dump();
}

std::string snapshot_value_text(const Json& value, const DisplayZone& zone) {
    if (value.is_string())
        if (const auto moment = parse_datetime(value.get_ref<const std::string&>()))
            return time_for_people(*moment, zone);
    return text_or_dash(value);
}

std::string metric_text(const Json& value, const std::string& missing) {
    if (value.is_null()) return missing;
    if (value.is_number_integer()) return value.dump();
    if (!value.is_number()) return text_or_dash(value);
    const double number = value.get<double>();
    // Whole doubles keep one decimal, so 3.0 stays "3.0". Below 1e16 that is at most 16 digits
    // before the point, which fits the buffer.
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e16) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.1f", number);
        return buffer;
    }
    char buffer[64];
    // Gives the shortest digits that read back as the same number, so 0.1 stays "0.1".
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    return std::string(buffer, end);
}

}  // namespace teskar::api::end_of_shift
