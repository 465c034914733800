/*
 * Finds the duty window of a post that applies to a given moment. parse_clock reads the post's
 * stored times, active_window sets them on the UTC date of the moment and shifts the result by
 * whole days when the window crosses midnight. All arithmetic is on integer microseconds, and no
 * time zone is applied to the stored clocks.
 */
#include "app/services/roster/duty_window.hpp"

#include <cctype>
#include <cstdint>

#include "app/text.hpp"

namespace teskar::api::roster {
namespace {

constexpr std::int64_t kMicrosPerMinute = 60'000'000LL;
constexpr std::int64_t kMicrosPerDay = 24 * 60 * kMicrosPerMinute;
constexpr ClockTime kDefaultStart{8, 0};
constexpr ClockTime kDefaultEnd{16, 0};

// One or two digits at `text[pos]`, moving past them; nothing for none or three.
std::optional<int> clock_part(std::string_view text, std::size_t& pos) {
    int value = 0;
    std::size_t digits = 0;
    // Reading goes on to a third digit so that "123" is refused as too long; the cap also keeps
    // `value` small however long the text is. The cast is needed because isdigit is undefined for
    // negative char values.
    while (pos < text.size() && digits < 3 && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        value = value * 10 + (text[pos++] - '0');
        ++digits;
    }
    if (digits == 0 || digits > 2) return std::nullopt;
    return value;
}

// Midnight (UTC) of the moment's date.
std::int64_t midnight_of(DateTime moment) {
    std::int64_t days = moment.micros / kMicrosPerDay;
    // Division rounds toward zero, so a moment one microsecond before the epoch gives day 0; the
    // negative remainder moves it back to day -1, where it belongs.
    if (moment.micros % kMicrosPerDay < 0) --days;
    return days * kMicrosPerDay;
}

DateTime at_clock(std::int64_t midnight, ClockTime clock) {
    return DateTime{midnight + (clock.hour * 60LL + clock.minute) * kMicrosPerMinute};
}

}  // namespace

std::optional<ClockTime> parse_clock(std::string_view text) {
    const std::string trimmed = trim(text);
    std::size_t pos = 0;
    const auto hour = clock_part(trimmed, pos);
    if (!hour || pos >= trimmed.size() || trimmed[pos] != ':') return std::nullopt;
    ++pos;
    const auto minute = clock_part(trimmed, pos);
    // Text left after the minute is refused, so "08:30x" gives nothing and not 08:30.
    if (!minute || pos != trimmed.size() || *hour > 23 || *minute > 59) return std::nullopt;
    return ClockTime{*hour, *minute};
}

DutyWindow active_window(const Post& post, DateTime moment) {
    const ClockTime start_clock = parse_clock(post.default_start).value_or(kDefaultStart);
    const ClockTime end_clock = parse_clock(post.default_end).value_or(kDefaultEnd);
    const std::int64_t midnight = midnight_of(moment);
    DutyWindow window{at_clock(midnight, start_clock), at_clock(midnight, end_clock)};
    if (window.end <= window.start) {
        window.end.micros += kMicrosPerDay;
        // For 22:00 to 06:00, a moment at 23:00 keeps today 22:00 to tomorrow 06:00. At 03:00 both
        // ends move back a day, giving yesterday 22:00 to today 06:00, which is active. At 12:00
        // the same earlier window is returned, already over and not active.
        if (moment < window.start) {
            window.start.micros -= kMicrosPerDay;
            window.end.micros -= kMicrosPerDay;
        }
    }
    window.active_now = window.start <= moment && moment <= window.end;
    return window;
}

}  // namespace teskar::api::roster
