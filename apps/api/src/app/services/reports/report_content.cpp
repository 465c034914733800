/*
 * Gathers what a printed report needs and turns its values into text. read_report_content runs the
 * queries once, and the other functions are pure formatting on the rows it returns, so document
 * writers need no session for them. Missing values become fallback texts, and moments are shown in
 * the zone the caller passes in.
 */
#include "app/services/reports/report_content.hpp"

#include <fmt/format.h>

#include "app/db/condition.hpp"
#include "app/text.hpp"

namespace teskar::api::reports {
namespace {

constexpr std::string_view kArrow = " \u2192 ";
constexpr std::string_view kDash = "\u2014";
constexpr std::string_view kDot = " \u00B7 ";
constexpr std::string_view kReportEntity = "report";

}  // namespace

ReportContent read_report_content(db::Session& session, const Report& report) {
    // The zone is that of the user who submitted the report, so the times read the same whoever
    // asks for the document.
    ReportContent content{.report = report,
                          .zone = user_display_zone(session, report.submitted_by)};
    // Rows are sorted oldest first, with the id settling equal times, so repeated documents list
    // them in the same order.
    content.evidence = session.query<ReportPhoto>()
                           .where(db::eq(&ReportPhoto::report_id, report.report_id))
                           .order_by(&ReportPhoto::uploaded_at)
                           .order_by(&ReportPhoto::id)
                           .all();
    content.follow_ups = session.query<ReportFollowUp>()
                             .where(db::eq(&ReportFollowUp::report_id, report.report_id))
                             .order_by(&ReportFollowUp::created_at)
                             .order_by(&ReportFollowUp::id)
                             .all();
    content.audit = session.query<AuditEvent>()
                        .where(db::eq(&AuditEvent::entity_type, std::string(kReportEntity)))
                        .where(db::eq(&AuditEvent::entity_id, report.report_id))
                        .order_by(&AuditEvent::occurred_at)
                        .order_by(&AuditEvent::id)
                        .all();
    return content;
}

std::string text_or(std::string_view value, std::string_view fallback) {
    std::string trimmed = trim(value);
    return trimmed.empty() ? std::string(fallback) : trimmed;
}

std::string shown_time(const std::optional<DateTime>& moment, const DisplayZone& zone) {
    return moment ? time_for_people(*moment, zone) : std::string(kNotRecorded);
}

std::string shown_due_date(const std::optional<DateTime>& due, std::string_view fallback) {
    // The storage text starts with "YYYY-MM-DD", so ten characters are the date. No zone is
    // applied, which keeps the day from shifting.
    return due ? to_storage_text(*due).substr(0, 10) : std::string(fallback);
}

// The "g" format drops trailing zeros: 3.0 prints as "3" and 2.5 as "2.5".
std::string risk_text(double risk) { return fmt::format("{:g}", risk); }

std::string type_text(const Report& report) {
    return text_or(report.subcategory.empty() ? report.sop : report.subcategory);
}

std::string evidence_line(const ReportPhoto& photo, const DisplayZone& zone) {
    return fmt::format("{}{}{}{}{}", photo.original_name, kDot, photo.content_type, kDot,
                       time_for_people(photo.uploaded_at, zone));
}

std::string entry_text(const ReportFollowUp& follow_up) {
    std::string joined = follow_up.action_taken;
    if (!follow_up.note.empty()) joined += (joined.empty() ? "" : "\n") + follow_up.note;
    return text_or(joined, "Workflow update");
}

std::string pdf_workflow_text(const ReportFollowUp& f) {
    std::string text;
    // A part appears only when its new value is set and differs from the old one. Both parts
    // together read like "Status: Open → Closed; Assigned: ana → kim"; with neither, the entry
    // type stands in.
    if (!f.status_to.empty() && f.status_to != f.status_from)
        text = fmt::format("Status: {}{}{}", f.status_from.empty() ? kDash : f.status_from, kArrow,
                           f.status_to);
    if (!f.assigned_to.empty() && f.assigned_to != f.assigned_from)
        text += fmt::format("{}Assigned: {}{}{}", text.empty() ? "" : "; ",
                            f.assigned_from.empty() ? kUnassigned : f.assigned_from, kArrow,
                            f.assigned_to);
    return text.empty() ? f.entry_type : text;
}

std::string docx_workflow_text(const ReportFollowUp& f) {
    // Only a status change is spelled out here; a row that changed just the assignee shows its
    // entry type, unlike in pdf_workflow_text.
    if (!f.status_to.empty() && f.status_to != f.status_from)
        return fmt::format("{}{}{}", f.status_from, kArrow, f.status_to);
    return f.entry_type;
}

std::string change_text(const AuditEvent& event) {
    // A note takes precedence, so an event with both a note and a changed field shows only the
    // note.
    if (!event.note.empty()) return event.note;
    if (!event.field.empty())
        return fmt::format("{}{}{}", event.old_value, kArrow, event.new_value);
    return "";
}

}  // namespace teskar::api::reports
