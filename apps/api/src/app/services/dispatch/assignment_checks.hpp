#pragma once

#include <string>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/session.hpp"

namespace teskar::api::dispatch {

// Why `username` should not get an order without an override, in the order found
// (empty: assignable): an away status ("Officer status is Off Duty"), another current
// order ("Officer is already assigned to {id}", and "Officer has active dispatch {id}"
// while that order is active), a busy status of its own (En Route and On Scene always,
// Assigned only without `excluding_dispatch_id`), and a current roster shift around
// `now` that is not checked in ("Scheduled shift {id} is {status}, not Checked In").
// The officer's order `excluding_dispatch_id` (may be empty) is not held against them.
// Checks neither that the user exists nor their role. Reads only.
std::vector<std::string> assignment_issues(db::Session& session, const std::string& username,
                                           const std::string& excluding_dispatch_id, DateTime now);

}  // namespace teskar::api::dispatch
