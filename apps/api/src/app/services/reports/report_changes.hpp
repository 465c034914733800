#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/models/report.hpp"
#include "app/models/user.hpp"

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

// A ReportCreate body.
struct NewReport {
    std::optional<DateTime> occurred_at;
    std::string site;
    std::string location_area;
    std::string category;
    std::string subcategory;
    std::string sop;
    double risk = 0;
    std::string comments;
    std::string actions_taken;
    std::string people_involved;
    std::string notifications;
    std::string external_reference;
    std::string assigned_to;
    std::optional<DateTime> due_date;
    bool follow_up_required = false;
    std::vector<std::string> email_recipients;
};

// A date-time an update sent: none for a null, and the text as sent, whose offset the
// audit row keeps.
struct SentDateTime {
    std::optional<DateTime> value;
    std::string text;
};

// The fields a ReportUpdate body sent, in the record's field order.
struct ReportEdit {
    std::optional<std::string> status;
    std::optional<std::string> assigned_to;
    std::optional<std::string> actions_taken;
    std::optional<bool> follow_up_required;
    std::optional<SentDateTime> due_date;
    std::optional<std::string> site;
    std::optional<std::string> location_area;
    std::optional<std::string> category;
    std::optional<std::string> subcategory;
    std::optional<std::string> sop;
    std::optional<double> risk;
    std::optional<std::string> comments;
    std::optional<std::string> people_involved;
    std::optional<std::string> notifications;
    std::optional<std::string> external_reference;
    std::optional<std::vector<std::string>> email_recipients;
    std::optional<SentDateTime> occurred_at;
    std::string review_note;
};

// A FollowUpCreate body: the workflow keys with a value, and whether it named any of
// them (a null included).
struct NewFollowUp {
    std::string note;
    std::string action_taken;
    std::optional<std::string> status;
    std::optional<std::string> assigned_to;
    std::optional<DateTime> due_date;
    std::optional<bool> follow_up_required;
    bool names_workflow_key = false;
};

// POST /reports: a new "Open" report submitted by `user`,
// audited "Report created". A non-empty assignee from a role outside the command roles
// is refused with forbidden("Your role cannot assign a report during submission").
Report create_report(db::Session& session, const NewReport& sent, const User& user,
                     const DateTime& now);

// PATCH /reports/{report_id}: the lookup (row locked), edit
// right and workflow check, then each sent field that differs from the stored one (date-
// times compared as instants) stored and audited "Report updated" in the record's field
// order, "Review note added" for a note without changes, and one "Workflow update" row
// when anything changed or a note was given.
ReportChange update_report(db::Session& session, std::string_view report_id, const ReportEdit& edit,
                           const User& user);

// POST /reports/{report_id}/follow-ups: the lookup (row locked), edit right and
// workflow check; refuses a follow-up without action, note or workflow key with invalid("Enter an
// action, review note, or workflow change"). The action is stamped onto the report's actions in the
// actor's zone at `now`; workflow keys sent as null change nothing. Writes one "Follow-up" row,
// audited "Follow-up added".
FollowUpChange add_follow_up(db::Session& session, std::string_view report_id,
                             const NewFollowUp& sent, const User& user, const DateTime& now);

}  // namespace teskar::api::reports
