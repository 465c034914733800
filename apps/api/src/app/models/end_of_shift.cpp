/*
 * Declares the column mappings for end-of-shift reports and for the e-mail deliveries that refer
 * to them. Each table() function builds its declaration on first use and hands out a reference to
 * it. The delivery table points to the report by its text key, so the two declarations have to
 * agree on that column's name and length.
 */
#include "app/models/end_of_shift.hpp"

namespace teskar::api {

// Later calls cost little more than the return of a reference, so callers need not cache the
// result.
const db::Table<EndOfShift>& EndOfShift::table() {
    using namespace db;
    // The table name differs from the struct's name, and text references elsewhere must use the
    // table name. metrics and the two snapshots are JSON columns, so changes to their inner shape
    // need no new column, but rows already stored keep the shape they were written with.
    // created_at has default_now while last_updated is marked stamped; shift_start and shift_end
    // have neither, so their values come from the code that fills the report.
    static const Table<EndOfShift> declaration(
        "end_of_shift_reports",
        {
            column(&EndOfShift::shift_report_id, "shift_report_id", text(80),
                   {.primary_key = true}),
            column(&EndOfShift::shift_start, "shift_start", date_time(), {.index = true}),
            column(&EndOfShift::shift_end, "shift_end", date_time(), {.index = true}),
            column(&EndOfShift::dispatcher, "dispatcher", text(80), {.index = true}),
            column(&EndOfShift::submitted_by, "submitted_by", text(80)),
            column(&EndOfShift::site_filter, "site_filter", text(160)),
            column(&EndOfShift::status, "status", text(40), {.index = true}),
            column(&EndOfShift::narrative, "narrative", long_text()),
            column(&EndOfShift::handoff_notes, "handoff_notes", long_text()),
            column(&EndOfShift::staffing_issues, "staffing_issues", long_text()),
            column(&EndOfShift::follow_up_items, "follow_up_items", long_text()),
            column(&EndOfShift::metrics, "metrics", json()),
            column(&EndOfShift::order_snapshot, "order_snapshot", json()),
            column(&EndOfShift::roster_snapshot, "roster_snapshot", json()),
            column(&EndOfShift::email_recipients, "email_recipients", json()),
            column(&EndOfShift::email_status, "email_status", text(40)),
            column(&EndOfShift::email_error, "email_error", long_text()),
            column(&EndOfShift::reviewed_by, "reviewed_by", text(80)),
            column(&EndOfShift::reviewed_at, "reviewed_at", date_time()),
            column(&EndOfShift::review_notes, "review_notes", long_text()),
            column(&EndOfShift::created_at, "created_at", date_time(), {.default_now = true}),
            column(&EndOfShift::last_updated, "last_updated", date_time(), {.stamped = true}),
        });
    return declaration;
}

// Separate from the report's declaration, so that one report can have many delivery rows.
const db::Table<EndOfShiftEmailDelivery>& EndOfShiftEmailDelivery::table() {
    using namespace db;
    // The reference must match the report's table and column names letter for letter, since it is
    // only text to the compiler. shift_report_id is indexed and not unique here. status and error
    // describe this one delivery; the report has its own email_status and email_error columns, and
    // nothing in these declarations keeps the two in step.
    static const Table<EndOfShiftEmailDelivery> declaration(
        "end_of_shift_email_deliveries",
        {
            column(&EndOfShiftEmailDelivery::id, "id", integer(),
                   {.primary_key = true, .autoincrement = true}),
            column(&EndOfShiftEmailDelivery::shift_report_id, "shift_report_id", text(80),
                   {.index = true, .references = "end_of_shift_reports.shift_report_id"}),
            column(&EndOfShiftEmailDelivery::created_at, "created_at", date_time(),
                   {.index = true, .default_now = true}),
            column(&EndOfShiftEmailDelivery::trigger_type, "trigger_type", text(60)),
            column(&EndOfShiftEmailDelivery::initiated_by, "initiated_by", text(80)),
            column(&EndOfShiftEmailDelivery::recipients, "recipients", json()),
            column(&EndOfShiftEmailDelivery::subject, "subject", text(255)),
            column(&EndOfShiftEmailDelivery::status, "status", text(40)),
            column(&EndOfShiftEmailDelivery::error, "error", long_text()),
            column(&EndOfShiftEmailDelivery::attachment_names, "attachment_names", json()),
        });
    return declaration;
}

}  // namespace teskar::api
