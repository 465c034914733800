#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/models/report.hpp"
#include "app/models/user.hpp"
#include "app/schemas/report_words.hpp"
#include "app/services/people_time.hpp"

// The rules every change of a report follows: who may edit, which workflow steps a role
// may take, and how follow-up actions are stamped.
namespace teskar::api::reports {

inline constexpr std::string_view kClosed = "Closed";
inline constexpr std::string_view kResolved = "Resolved";

inline constexpr std::string_view kReadOnlyAccess = "This account has read-only report access";
inline constexpr std::string_view kUnknownStatus =
    "Status must be one of: Open, Under Review, Monitoring, Resolved, Closed";
inline constexpr std::string_view kCannotClose = "Your role cannot close reports";
inline constexpr std::string_view kCloseNeedsResolved =
    "A report must be Resolved before it can be Closed";
inline constexpr std::string_view kCannotAssign = "Your role cannot change report assignments";

// The report `report_id` for `user`, its row locked until the session's transaction ends
// (PostgreSQL FOR UPDATE; SQLite's write transaction serialises), so that changes made at
// the same time apply one after the other. Refuses as get_report.
Report lock_report(db::Session& session, std::string_view report_id, const User& user);

// Refuses a role outside the report editors with forbidden("This account has read-only
// report access"), and staff outside the report's scope with forbidden("Report outside
// officer scope").
void require_edit(const Report& report, const User& user);

// Refuses, in this order: a `status` outside kWorkflowStatuses (invalid), Closed by a
// role that may not close (forbidden), Closed while the report is neither Resolved nor
// Closed (conflict), an `assignee` other than the current one by a role outside the
// command roles (forbidden). Nothing requested passes.
void validate_workflow(const Report& report, const User& user,
                       const std::optional<std::string>& status,
                       const std::optional<std::string>& assignee);

// `existing` trimmed, an empty line and "[{stamp} | {actor}]\n{action}", trimmed again;
// the stamp is `now` in `zone` as "%Y-%m-%d %H:%M %Z". An action of only blanks leaves
// `existing` unchanged.
std::string append_action(std::string_view existing, std::string_view action,
                          std::string_view actor, const DisplayZone& zone, const DateTime& now);

}  // namespace teskar::api::reports
