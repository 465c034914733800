#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/db/session.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/roster.hpp"

namespace teskar::api::roster {

// The officer's most recently created order that is New, Acknowledged, En Route or On
// Scene.
std::optional<DispatchOrder> active_dispatch(db::Session& session, const std::string& username);

// Check-in: the officer's status row (added when missing) becomes "Available" at the
// shift's site and post with no current dispatch (the order itself is untouched), and
// one "Synchronized from roster" audit row is written, even when nothing changed.
OfficerStatus sync_status_checked_in(db::Session& session, const Shift& shift,
                                     std::string_view actor);

// Off duty: unless the officer's status row (added when missing) names a current
// dispatch, which then owns the status and nothing is written, the row becomes "Off
// Duty" with no site, post or dispatch and `reason` as its note, with one audit row.
OfficerStatus sync_status_off_duty(db::Session& session, const Shift& shift, std::string_view actor,
                                   const std::string& reason);

}  // namespace teskar::api::roster
