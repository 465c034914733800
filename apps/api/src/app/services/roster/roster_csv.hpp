#pragma once

#include <string>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/models/user.hpp"
#include "app/services/roster/shift_state.hpp"

namespace teskar::api::roster {

// The shifts of find_shifts as CSV without a byte-order mark: the 19 shift columns, then
// `roster_state` and `is_late` (True/False) at `now` with the stored grace; date-times
// as stored (to_plain_text), absent stamps empty, texts as stored.
std::string roster_csv(db::Session& session, const User& acting_user, const ShiftFilter& filter,
                       DateTime now);

// "teskar-roster-YYYYMMDD-HHMMSS.csv" for the UTC moment of the export.
std::string roster_csv_filename(DateTime now);

}  // namespace teskar::api::roster
