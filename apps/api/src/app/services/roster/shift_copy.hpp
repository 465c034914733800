#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/models/roster.hpp"

namespace teskar::api::roster {

// Midnight (UTC) of the date and of the next date.
struct DayBounds {
    DateTime start;
    DateTime end;
};
DayBounds day_bounds(std::chrono::year_month_day date);

// "YYYY-MM-DD".
std::string date_text(std::chrono::year_month_day date);

// Schedules on `target` every shift starting on `source` that is not Cancelled (only at
// `site` unless empty), at the same time of day and for as long, with the note
// "Copied from YYYY-MM-DD. {note}". Refuses 422 for equal dates, 404 without source
// shifts, 409 when a copy meets a stored active shift or another copy of the same
// officer, and the 422s of a new shift; a refused copy creates nothing. Answers the new shifts in
// source order (start, then user name).
std::vector<Shift> copy_day(db::Session& session, std::chrono::year_month_day source,
                            std::chrono::year_month_day target, const std::string& site,
                            std::string_view actor, DateTime now);

}  // namespace teskar::api::roster
