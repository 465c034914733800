#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace teskar::api {

// A naive UTC date-time to the microsecond: how the service stores and compares time.
struct DateTime {
    std::int64_t micros = 0;  // since 1970-01-01 00:00:00 UTC

    auto operator<=>(const DateTime&) const = default;

    static DateTime from_time_point(std::chrono::system_clock::time_point point);
    DateTime plus_seconds(double seconds) const;
    // Whole and fractional seconds from `earlier` to this.
    double seconds_since(const DateTime& earlier) const;
};

// The computer's current UTC time; rules read time through a Clock (clock.hpp) instead.
DateTime utc_now();

// "YYYY-MM-DD HH:MM:SS.ffffff": the stored form, whose texts sort as the times do.
std::string to_storage_text(const DateTime& value);

// "YYYY-MM-DDTHH:MM:SS[.ffffff]Z": the API form; the fraction only when not zero.
std::string to_api_text(const DateTime& value);
// The same moment with "+00:00" in place of "Z", as e-mails, manifests and SOS answers
// carry it.
std::string to_utc_offset_text(const DateTime& value);

// "YYYY-MM-DD HH:MM:SS[.ffffff]": the export form, without zone; the fraction only when
// not zero.
std::string to_plain_text(const DateTime& value);

// Reads "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.f…]]" with " " or "T" between date and
// time, and an optional "Z" or "+HH:MM"/"-HH:MM" offset (converted to UTC).
// Nothing for any other text or an impossible date.
std::optional<DateTime> parse_datetime(std::string_view text);

// parse_datetime limited to the years 1 to 9999 (as written and in UTC), the range
// that both databases store: what a request may bring in.
std::optional<DateTime> parse_storable_datetime(std::string_view text);

}  // namespace teskar::api
