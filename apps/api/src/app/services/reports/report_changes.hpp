#pragma once

#include <string_view>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/models/report.hpp"
#include "app/models/user.hpp"
#include "app/schemas/validation.hpp"

// Filing a report, changing it and adding follow-ups: the rows and audit events each
// change writes. Nothing here commits; the caller commits and then sends what the
// change calls for (the closed-report e-mail, the realtime event).
namespace teskar::api::reports {

inline constexpr std::string_view kCannotAssignOnSubmission =
    "Your role cannot assign a report during submission";
inline constexpr std::string_view kEmptyFollowUp =
    "Enter an action, review note, or workflow change";

// A changed report, and whether the change moved it into Closed from another status.
struct ReportChange {
    Report report;
    bool entered_closed = false;
};

// A follow-up with the report as it left it.
struct FollowUpChange {
    ReportFollowUp follow_up;
    ReportChange change;
};

// POST /reports with a ReportCreate `body`: a new "Open" report submitted by `user`,
// audited "Report created". A non-empty assignee from a role outside the command roles
// is refused with forbidden("Your role cannot assign a report during submission").
Report create_report(db::Session& session, const schemas::Record& body, const User& user,
                     const DateTime& now);

// PATCH /reports/{report_id} with a ReportUpdate `body`: the lookup (row locked), edit
// right and workflow check, then each sent field that differs from the stored one (date-
// times compared as instants) stored and audited "Report updated" in the record's field
// order, "Review note added" for a note without changes, and one "Workflow update" row
// when anything changed or a note was given.
ReportChange update_report(db::Session& session, std::string_view report_id,
                           const schemas::Record& body, const User& user);

// POST /reports/{report_id}/follow-ups with a FollowUpCreate `body`: the lookup (row
// locked), edit right and workflow check; refuses a body without action, note or
// workflow key with invalid("Enter an action, review note, or workflow change"). The
// action is stamped onto the report's actions in the actor's zone at `now`; workflow
// keys sent as null change nothing. Writes one "Follow-up" row, audited "Follow-up added".
FollowUpChange add_follow_up(db::Session& session, std::string_view report_id,
                             const schemas::Record& body, const User& user, const DateTime& now);

}  // namespace teskar::api::reports
