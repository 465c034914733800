#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/datetime.hpp"
#include "app/json.hpp"

namespace teskar::api::schemas {

// Date-times in answers follow the UTC rule of to_api_text; these are the two exceptions.

// A report or follow-up due date: ISO-8601 without zone and without conversion,
// e.g. 2025-03-01T00:00:00 (a six-digit fraction only when not zero).
std::string due_date_text(const DateTime& value);

// A date-time cell as the database hands it back, appended to `out` as an answer writes
// it: by the UTC rule (`with_zone`) or as a due date. The stored forms of both databases
// ("YYYY-MM-DD HH:MM:SS" with up to six fraction digits) are rewritten without being
// read as a time; any other text is read by parse_datetime. False when the text is no
// date-time (nothing is appended then).
bool append_stored_datetime(std::string& out, std::string_view stored, bool with_zone);

// The keys of snapshot rows that hold date-times.
inline constexpr std::array<std::string_view, 12> kSnapshotTimestampFields = {
    "start_at",     "end_at",       "created_at",      "check_in_at",
    "en_route_at",  "on_scene_at",  "cancelled_at",    "check_out_at",
    "completed_at", "last_updated", "acknowledged_at", "confirmation_at"};

// A copy of end-of-shift snapshot rows whose date-time keys are rewritten by the UTC rule:
// a text that reads as a date-time (naive = UTC, offsets converted) is rewritten, any
// other value (empty text, text that is no date-time, null, non-text) stays as it is.
Json snapshot_rows_utc(const Json& rows);

}  // namespace teskar::api::schemas
