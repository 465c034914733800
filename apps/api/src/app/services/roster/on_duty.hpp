#pragma once

#include <optional>
#include <string>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/models/roster.hpp"

namespace teskar::api::roster {

// The officer's shift in status "Checked In" around `moment`: starting no later than
// 2 hours after it and ending no earlier than 1 hour before it, the latest start when
// several match; nothing when none does. Where an officer returns to after an order.
std::optional<Shift> current_checked_in_shift(db::Session& session, const std::string& username,
                                              DateTime moment);

}  // namespace teskar::api::roster
