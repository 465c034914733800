/*
 * Maps a report and its three kinds of dependent rows to their tables. Photos, follow-ups and
 * e-mail attempts each have a generated id and point back through report_id to the text key of
 * reports, so the report has to be stored before them. Each table() method keeps its declaration
 * in a local static and returns a reference to it, which stays valid until the program ends.
 */
#include "app/models/report.hpp"

namespace teskar::api {

// report_id is text and not generated by the database, so the caller has to supply a distinct
// value before inserting. Its width of 80 is repeated in the report_id column of the three
// dependent tables and should change together with them.
const db::Table<Report>& Report::table() {
    using namespace db;
    // Each entry ties a member pointer to a column name given as a separate string. Renaming the
    // member therefore leaves the database column alone, while changing the string makes the
    // mapping look for a different column.
    static const Table<Report> declaration(
        "reports",
        {
            column(&Report::report_id, "report_id", text(80), {.primary_key = true}),
            column(&Report::occurred_at, "occurred_at", date_time()),
            column(&Report::submitted_at, "submitted_at", date_time(),
                   {.index = true, .default_now = true}),
            column(&Report::site, "site", text(160), {.index = true}),
            column(&Report::location_area, "location_area", text(255)),
            column(&Report::category, "category", text(120)),
            column(&Report::subcategory, "subcategory", text(120)),
            column(&Report::sop, "sop", text(255)),
            column(&Report::risk, "risk", floating()),
            column(&Report::comments, "comments", long_text()),
            column(&Report::actions_taken, "actions_taken", long_text()),
            column(&Report::people_involved, "people_involved", long_text()),
            column(&Report::notifications, "notifications", long_text()),
            column(&Report::external_reference, "external_reference", text(255)),
            column(&Report::submitted_by, "submitted_by", text(80)),
            column(&Report::status, "status", text(40), {.index = true}),
            column(&Report::assigned_to, "assigned_to", text(80)),
            column(&Report::due_date, "due_date", date_time()),
            column(&Report::follow_up_required, "follow_up_required", boolean()),
            column(&Report::email_recipients, "email_recipients", json()),
            column(&Report::image_names, "image_names", json()),
            column(&Report::last_updated, "last_updated", date_time(), {.stamped = true}),
        });
    return declaration;
}

// The row stores a key and descriptive data, not the file's bytes, so deleting a row does not by
// itself remove the stored file. report_id is indexed but not unique, which allows several photos
// per report.
const db::Table<ReportPhoto>& ReportPhoto::table() {
    using namespace db;
    static const Table<ReportPhoto> declaration(
        "report_photos",
        {
            column(&ReportPhoto::id, "id", integer(), {.primary_key = true, .autoincrement = true}),
            column(&ReportPhoto::report_id, "report_id", text(80),
                   {.index = true, .references = "reports.report_id"}),
            column(&ReportPhoto::storage_key, "storage_key", text(500)),
            column(&ReportPhoto::original_name, "original_name", text(255)),
            column(&ReportPhoto::content_type, "content_type", text(120)),
            column(&ReportPhoto::uploaded_at, "uploaded_at", date_time(), {.default_now = true}),
        });
    return declaration;
}

// Each entry records a change as a pair of old and new values. The status pair has the width of
// reports.status, 40, and the assignee pair that of reports.assigned_to, 80; widening one of those
// columns means widening its pair too, or a value valid in the report may not fit its history.
const db::Table<ReportFollowUp>& ReportFollowUp::table() {
    using namespace db;
    // Options are named in the order of the option type's fields, as C++ requires of designated
    // initialisers: index comes before references and before default_now. Swapping them does not
    // compile.
    static const Table<ReportFollowUp> declaration(
        "report_follow_ups",
        {
            column(&ReportFollowUp::id, "id", integer(),
                   {.primary_key = true, .autoincrement = true}),
            column(&ReportFollowUp::report_id, "report_id", text(80),
                   {.index = true, .references = "reports.report_id"}),
            column(&ReportFollowUp::created_at, "created_at", date_time(),
                   {.index = true, .default_now = true}),
            column(&ReportFollowUp::created_by, "created_by", text(80)),
            column(&ReportFollowUp::entry_type, "entry_type", text(40)),
            column(&ReportFollowUp::note, "note", long_text()),
            column(&ReportFollowUp::action_taken, "action_taken", long_text()),
            column(&ReportFollowUp::status_from, "status_from", text(40)),
            column(&ReportFollowUp::status_to, "status_to", text(40)),
            column(&ReportFollowUp::assigned_from, "assigned_from", text(80)),
            column(&ReportFollowUp::assigned_to, "assigned_to", text(80)),
            column(&ReportFollowUp::due_date, "due_date", date_time()),
            column(&ReportFollowUp::follow_up_required, "follow_up_required", boolean()),
        });
    return declaration;
}

// Several attempts may exist for one report, since report_id is indexed without being unique. The
// error column is long text because its length is not bounded the way the subject's is, at 255.
const db::Table<EmailDelivery>& EmailDelivery::table() {
    using namespace db;
    static const Table<EmailDelivery> declaration(
        "email_deliveries",
        {
            column(&EmailDelivery::id, "id", integer(),
                   {.primary_key = true, .autoincrement = true}),
            column(&EmailDelivery::report_id, "report_id", text(80),
                   {.index = true, .references = "reports.report_id"}),
            column(&EmailDelivery::created_at, "created_at", date_time(),
                   {.index = true, .default_now = true}),
            column(&EmailDelivery::trigger_type, "trigger_type", text(60)),
            column(&EmailDelivery::initiated_by, "initiated_by", text(80)),
            column(&EmailDelivery::recipients, "recipients", json()),
            column(&EmailDelivery::subject, "subject", text(255)),
            column(&EmailDelivery::status, "status", text(40)),
            column(&EmailDelivery::error, "error", long_text()),
            column(&EmailDelivery::attachment_names, "attachment_names", json()),
        });
    return declaration;
}

}  // namespace teskar::api
