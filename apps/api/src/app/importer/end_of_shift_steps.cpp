/*
 * Builds an EndOfShift record from each usable source row and passes it to add_checked, all
 * through the run's shared RunState. Rows lacking an id or either shift time are left out. Ids
 * admitted here matter later: import_other_emails looks them up in state.end_of_shift to attach
 * deliveries.
 */
#include "app/importer/import_steps.hpp"
#include "app/models/end_of_shift.hpp"

namespace teskar::api::importer {
namespace {

// The JSON value in `column` when it is of the wanted kind; `fallback` otherwise.
Json json_cell(const SourceRow& row, std::string_view column, bool want_object) {
    // With exceptions turned off, empty or broken text parses to a discarded value, which is
    // neither object nor array and so becomes the empty fallback.
    const Json parsed = Json::parse(row.text(column), nullptr, false);
    if (want_object) return parsed.is_object() ? parsed : Json::object();
    return parsed.is_array() ? parsed : Json::array();
}

}  // namespace

void import_end_of_shift_reports(RunState& state) {
    for (const SourceRow& row : rows_of(state.data.end_of_shift)) {
        const auto id = read_id(row, "ShiftReportID", &state.warnings);
        const auto start = row.datetime("ShiftStart");
        const auto end = row.datetime("ShiftEnd");
        // admit comes last in the chain, so a row whose id or times cannot be read never presents
        // its id there.
        if (!id || !start || !end || !state.end_of_shift.admit(*id, row.file(), row.line_place()))
            continue;
        EndOfShift report;
        report.shift_report_id = *id;
        report.shift_start = *start;
        report.shift_end = *end;
        report.dispatcher = row.text("Dispatcher");
        // Only a missing column borrows the dispatcher; an empty cell stays empty.
        report.submitted_by = row.absent_or("SubmittedBy", report.dispatcher);
        report.site_filter = row.text("SiteFilter");
        report.status = row.empty_or("Status", "Submitted");
        report.narrative = row.text("Narrative");
        report.handoff_notes = row.text("HandoffNotes");
        report.staffing_issues = row.text("StaffingIssues");
        report.follow_up_items = row.text("FollowUpItems");
        report.metrics = json_cell(row, "MetricsJSON", true);
        report.order_snapshot = json_cell(row, "OrderSnapshot", false);
        report.roster_snapshot = json_cell(row, "RosterSnapshot", false);
        report.email_recipients = row.list("EmailRecipients");
        report.email_status = row.empty_or("EmailStatus", "Not sent");
        report.email_error = row.text("EmailError");
        report.reviewed_by = row.text("ReviewedBy");
        report.reviewed_at = row.datetime("ReviewedAt");
        report.review_notes = row.text("ReviewNotes");
        report.created_at = row.datetime_or_now("CreatedAt");
        // Falls back to created_at, which must therefore be set first.
        report.last_updated = row.datetime("ReviewedAt").value_or(report.created_at);
        add_checked(state, report, row.place());
        ++state.counts.end_of_shift;
    }
}

}  // namespace teskar::api::importer
