#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/models/roster.hpp"
#include "app/models/user.hpp"
#include "app/services/roster/shift_changes.hpp"

// Who may read and act on which shift, and the route-level shift work built on the
// shift rules. Not committed.
namespace teskar::api::roster {

// The shift a user reads: 404 "Shift not found", then 403 "Shift outside officer
// scope" for staff on another officer's shift.
Shift shift_in_scope(db::Session& session, const std::string& shift_id, const User& user);

// The shift, locked until the transaction ends, for a command edit: 404 when missing.
Shift locked_shift(db::Session& session, const std::string& shift_id);

// Moves the user's shift (confirm, check-in, check-out, call-off) through change_status
// with the user as actor. Refusals before the move, in order: 404, staff on another's
// shift 403 "Shift outside officer scope", a client on a shift not its own 403
// "Insufficient role", and a checkout override asked by a user outside the command roles
// 403 before any dispatch is looked at.
Shift move_own_shift(db::Session& session, const std::string& shift_id, const User& user,
                     std::string_view new_status, std::string_view note, bool override_checkout,
                     DateTime now);

// One shift per officer name with the common fields of `shift`, in the order sent: names
// trimmed, empty and repeated ones dropped (422 "Select at least one officer" when none is
// left). Every shift is checked before the first is added, so a refused name adds none.
std::vector<Shift> create_shifts_for(db::Session& session, const NewShift& shift,
                                     const std::vector<std::string>& usernames,
                                     std::string_view actor, DateTime now);

}  // namespace teskar::api::roster
