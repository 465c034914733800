#pragma once

#include <optional>
#include <string_view>

#include "app/datetime.hpp"
#include "app/models/roster.hpp"

namespace teskar::api::roster {

// A time of day on a 24-hour clock.
struct ClockTime {
    int hour = 0;
    int minute = 0;
};

// Hour, colon and minute of one or two digits each (0-23, 0-59), blanks around
// ignored; nothing for any other text.
std::optional<ClockTime> parse_clock(std::string_view text);

// A post's duty window around one moment.
struct DutyWindow {
    DateTime start{};
    DateTime end{};
    bool active_now = false;  // start <= moment <= end
};

// The window on the moment's date from the post's default start to its default end (an
// empty or unreadable text counts as 08:00 and 16:00). An end not after the start
// (across midnight, or equal times: 24 hours) ends the next day, and the window that
// began the evening before is taken while the moment is before today's start.
DutyWindow active_window(const Post& post, DateTime moment);

}  // namespace teskar::api::roster
