#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/user.hpp"
#include "app/security/roles.hpp"

// Who may see and change which dispatch orders, and the checks every order change
// passes; shared by every route of the dispatch family.
namespace teskar::api::dispatch {

// Creating orders, command edits, acknowledging escalations, assignment checks.
inline constexpr auto& kCommandRoles = roles::kCommandRoles;
// The escalation settings.
inline constexpr auto& kSettingsRoles = roles::kSettingsEditors;
// Only users of these roles may be assigned an order.
inline constexpr auto& kAssignableRoles = roles::kFieldRoles;
// Changing an order at all: everyone but customer accounts, who must not move
// officers' work.
inline constexpr auto& kUpdateRoles = roles::kReportEditors;

// Staff see the orders assigned to them; every other role sees all.
bool in_scope(const DispatchOrder& order, const User& user);

// `query` narrowed to the orders `user` may see.
db::Query<DispatchOrder>& apply_scope(db::Query<DispatchOrder>& query, const User& user);

// The order `dispatch_id` for `user`. Refuses: none with that id, not_found("Dispatch
// order not found"); outside the user's scope, forbidden("Dispatch order outside officer
// scope").
DispatchOrder get_order(db::Session& session, const std::string& dispatch_id, const User& user);

// Passes one of the four priorities; else 422 "Priority must be one of: Routine,
// Priority, Urgent, Emergency".
void validate_priority(std::string_view priority);

// The active user of exactly that name with a field-assignment role. Refuses with 422
// "Assigned officer does not exist or is inactive: {username}" or "{username} does not
// have a field-assignment role".
User validate_assignee(db::Session& session, const std::string& username);

// Passes an empty id and the id of an existing report; else 422 "Linked report not
// found: {report_id}".
void validate_linked_report(db::Session& session, const std::string& report_id);

// The assignment issues of `username` with `excluding_dispatch_id` set aside. With
// issues and a reason that is empty after trimming: 409 "Assignment override required:
// {issues joined by "; "}. Enter an override reason to continue."
std::vector<std::string> require_assignment_override(db::Session& session,
                                                     const std::string& username,
                                                     std::string_view reason,
                                                     const std::string& excluding_dispatch_id,
                                                     DateTime now);

}  // namespace teskar::api::dispatch
