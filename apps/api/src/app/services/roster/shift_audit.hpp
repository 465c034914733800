#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/roster.hpp"

namespace teskar::api::roster {

// One audit row on the shift under `actor`; its field is "status" when either status
// is given.
void audit_shift(db::Session& session, const Shift& shift, std::string_view actor,
                 std::string_view action, std::string_view old_status = "",
                 std::string_view new_status = "", std::string_view note = "");

// The shift's audit rows, newest first, equal times by descending row id.
std::vector<AuditEvent> audit_events(db::Session& session, const std::string& shift_id);

}  // namespace teskar::api::roster
