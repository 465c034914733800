/*
 * Guards a change to a report in steps: lock_report fetches the row under a lock and checks scope,
 * require_edit checks role and scope, validate_workflow holds the requested values against the
 * row's present ones, and append_action builds the new action text. Refusals are thrown and
 * nothing is written here. The checks trust the Report they are handed, so they hold against
 * simultaneous changes only while it is the row locked in the same transaction.
 */
#include "app/services/reports/report_rules.hpp"

#include <algorithm>

#include "app/db/query.hpp"
#include "app/errors.hpp"
#include "app/security/roles.hpp"
#include "app/services/reports/report_access.hpp"
#include "app/text.hpp"

namespace teskar::api::reports {

Report lock_report(db::Session& session, std::string_view report_id, const User& user) {
    std::optional<Report> report = session.query<Report>()
                                       .where(db::eq(&Report::report_id, std::string(report_id)))
                                       .for_update()
                                       .first();
    if (!report) throw not_found(std::string(kReportNotFound));
    if (!in_scope(*report, user)) throw forbidden(std::string(kOutsideScope));
    // The optional's content is not moved on return by itself; without std::move the whole report
    // would be copied.
    return std::move(*report);
}

void require_edit(const Report& report, const User& user) {
    // The role comes first, so a read-only user outside the scope hears about read-only access,
    // not about the scope.
    if (!roles::in_group(user.role, roles::kReportEditors))
        throw forbidden(std::string(kReadOnlyAccess));
    if (!in_scope(report, user)) throw forbidden(std::string(kOutsideScope));
}

void validate_workflow(const Report& report, const User& user,
                       const std::optional<std::string>& status,
                       const std::optional<std::string>& assignee) {
    if (status) {
        if (std::find(kWorkflowStatuses.begin(), kWorkflowStatuses.end(), *status) ==
            kWorkflowStatuses.end())
            throw invalid(std::string(kUnknownStatus));
        if (*status == kClosed) {
            if (!roles::in_group(user.role, roles::kReportClosers))
                throw forbidden(std::string(kCannotClose));
            // Closed counts as a valid present status, so sending Closed again for a closed report
            // passes, while Open straight to Closed is a conflict.
            if (report.status != kResolved && report.status != kClosed)
                throw conflict(std::string(kCloseNeedsResolved));
        }
    }
    // Sending back the present assignee is no change and passes for every role.
    if (assignee && *assignee != report.assigned_to &&
        !roles::in_group(user.role, roles::kCommandRoles))
        throw forbidden(std::string(kCannotAssign));
}

std::string append_action(std::string_view existing, std::string_view action,
                          std::string_view actor, const DisplayZone& zone, const DateTime& now) {
    const std::string entry = trim(action);
    if (entry.empty()) return std::string(existing);
    const std::string block =
        "[" + time_for_people(now, zone) + " | " + std::string(actor) + "]\n" + entry;
    // The outer trim drops the separator when `existing` is blank, so the first entry starts at
    // its "[" and not with two line breaks.
    return trim(trim(existing) + "\n\n" + block);
}

}  // namespace teskar::api::reports
