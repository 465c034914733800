#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/officer_status.hpp"

// The officer status rows that follow dispatch orders: an order's assignee follows the
// order, an officer whose order ends returns to their best remaining order or their
// checked-in roster post, and an officer who loses an order by reassignment is released.
namespace teskar::api::dispatch {

// The officer status words of the status rows.
inline constexpr std::string_view kOfficerAvailable = "Available";
inline constexpr std::string_view kOfficerAssigned = "Assigned";
inline constexpr std::string_view kOfficerEnRoute = "En Route";
inline constexpr std::string_view kOfficerOnScene = "On Scene";
// An officer in one of these is not to be given an order without an override.
inline constexpr std::array<std::string_view, 3> kOfficerAwayStatuses{"Unavailable", "Off Duty",
                                                                      "On Break"};
// An officer in one of these is working an order.
inline constexpr std::array<std::string_view, 3> kOfficerBusyStatuses{
    kOfficerAssigned, kOfficerEnRoute, kOfficerOnScene};

// The officer status an order of this dispatch status gives its assignee: En Route and
// On Scene as they are, every other status "Assigned".
std::string_view officer_status_for(std::string_view dispatch_status);

// The officer's best active order other than `excluded_dispatch_id`: On Scene before En
// Route before Acknowledged and New (equal), then the oldest; nothing when none.
std::optional<DispatchOrder> best_remaining_order(db::Session& session, const std::string& username,
                                                  const std::string& excluded_dispatch_id);

// Points the status row of the order's assignee (added when missing) at the order when
// it is active; when it is finished, at the assignee's best remaining order, else
// "Available" at the post of the checked-in roster shift around `now`, else "Available"
// with no site and post. Stamps the row and audits "Dispatch synchronization" under
// `actor` when the status or the current order changed ("status / order id" values,
// "None / None" before for a new row). Answers the row. The caller commits.
OfficerStatus sync_officer_from_dispatch(db::Session& session, const DispatchOrder& order,
                                         std::string_view actor, DateTime now);

// Reassignment: when the status row of `username` still points at `dispatch_id`, moves
// it to their best remaining order, else to "Available" with no site and post, and
// audits "Dispatch reassignment synchronization" under `actor` (also when nothing
// changed). An empty name, a missing row or a row pointing elsewhere is left alone. The
// caller commits.
void release_old_assignee(db::Session& session, const std::string& username,
                          const std::string& dispatch_id, std::string_view actor);

}  // namespace teskar::api::dispatch
