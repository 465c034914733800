/*
 * Exposes reports over HTTP: listing, filing, editing, follow-ups, evidence files and exports.
 * Small converters turn a request body into the service's structs, the service does the work
 * within the caller's rights, and the handler answers from what it returned. Edits and follow-ups
 * both pass through after_change, which decides between a plain event and mail followed by the
 * event. Work that must outlive the handler, such as mail, file deletion and document drawing, is
 * queued as a lambda, so what it captures and how long that lives matters.
 */
#include "app/schemas/reports.hpp"

#include "app/config/settings.hpp"
#include "app/db/row_json.hpp"
#include "app/events/event_sink.hpp"
#include "app/events/realtime_events.hpp"
#include "app/http/multipart_form.hpp"
#include "app/http/route_context.hpp"
#include "app/routers/routers.hpp"
#include "app/schemas/answer_rows.hpp"
#include "app/services/email/completion_emails.hpp"
#include "app/services/reports/report_access.hpp"
#include "app/services/reports/report_changes.hpp"
#include "app/services/reports/report_evidence.hpp"
#include "app/services/reports/report_export_files.hpp"
#include "app/services/reports/report_views.hpp"
#include "app/services/storage.hpp"

namespace teskar::api::routers {
namespace {

using http::Access;
using http::Method;
using http::RouteContext;
using http::Transaction;

// Upload, download, removal, document export and the closing mail take the storage root from here,
// so they agree on where evidence files live.
std::filesystem::path evidence_root(const RouteContext& ctx) {
    return storage_root(ctx.app.settings.report_storage_path());
}

// After the commit: the closed-report e-mail when the change entered Closed, then the
// event, so that clients reloading on it find the delivery record; both after the
// answer, which never waits on the mail server.
void after_change(RouteContext& ctx, const reports::ReportChange& change, Json event) {
    // A change that did not enter Closed sends no mail, so its event only has to wait for the
    // commit. The return passes on a void call and ends the function, which leaves the event
    // unmoved for the branch below.
    if (!change.entered_closed) return ctx.broadcast_after_commit(std::move(event));
    // The lambda owns a copy of the report and the moved event, because change belongs to the
    // calling handler and is gone by the time the job runs. ctx is held by reference, so it must
    // stay alive until the work queued with after_answer has finished.
    ctx.after_answer(http::DeliveryLane::Mail, [&ctx, report = change.report,
                                                event = std::move(event)] {
        // The job uses ctx.session again after the handler has returned, so it must not lean on
        // locks or unsaved state from the handler's own work.
        send_completed_report(ctx.session, EmailSources{ctx.app.settings, ctx.app.vault},
                              ctx.app.documents, evidence_root(ctx), report, ctx.user().username);
        // This broadcasts directly instead of through broadcast_after_commit, since the job
        // already runs after the commit and the answer.
        ctx.app.events.broadcast(event);
    });
}

// Takes the file by value so that its bytes can be moved into the reply instead of copied. Only
// the bytes are moved from; the type and the name are still intact when read. Both the CSV and the
// drawn documents leave through here.
http::Reply download(reports::ExportFile file) {
    return http::Reply::attachment(std::move(file.bytes), file.content_type, file.filename,
                                   http::FilenameForm::Bare);
}

http::Answer list(RouteContext& ctx) {
    const http::QueryValues& query = ctx.query();
    // The filter is filled by position: status, site, assigned_to, search, limit. Reordering
    // either side would silently swap text filters, because four of the five are texts. The route
    // bounds limit to 1 to 1000 and uses 100 when it is left out.
    return schemas::answer_rows(
        reports::list_reports(ctx.session, ctx.user(),
                              {query.text("status"), query.text("site"), query.text("assigned_to"),
                               query.text("search"), query.integer("limit")}));
}

http::Answer export_csv(RouteContext& ctx) {
    // Filled by position as well, status before site. These are the two parameters the route
    // declares; a further filter has to be added to its query list too.
    return download(reports::export_reports_csv(
        ctx.session, ctx.user(), {ctx.query().text("status"), ctx.query().text("site")}));
}

reports::NewReport new_report_of(const schemas::Record& body) {
    // The two dates stay optional, so the service can see that one was left out. The other fields
    // use the plain readers, which carry no mark of whether a key was sent; report_edit_of needs
    // that mark and uses the optional readers.
    return {.occurred_at = body.optional_datetime("occurred_at"),
            .site = body.text("site"),
            .location_area = body.text("location_area"),
            .category = body.text("category"),
            .subcategory = body.text("subcategory"),
            .sop = body.text("sop"),
            .risk = body.number("risk"),
            .comments = body.text("comments"),
            .actions_taken = body.text("actions_taken"),
            .people_involved = body.text("people_involved"),
            .notifications = body.text("notifications"),
            .external_reference = body.text("external_reference"),
            .assigned_to = body.text("assigned_to"),
            .due_date = body.optional_datetime("due_date"),
            .follow_up_required = body.boolean("follow_up_required"),
            .email_recipients = body.texts("email_recipients")};
}

// Tells three cases apart that a single optional would merge. A key that is absent gives nullopt;
// a key sent without a date gives a filled SentDateTime whose value is empty; a key sent with a
// date gives one whose value is set.
std::optional<reports::SentDateTime> sent_datetime(const schemas::Record& body,
                                                   std::string_view name) {
    // Presence has to be tested first: past this line the result is filled even when no date can
    // be read, which marks the field as named by the client.
    if (!body.has(name)) return std::nullopt;
    // The text travels beside the parsed value, and falls back to an empty string when the body
    // has no text for the key.
    return reports::SentDateTime{.value = body.optional_datetime(name),
                                 .text = body.optional_text(name).value_or("")};
}

// Builds a partial edit in which an empty optional means that the client did not send the field. A
// new editable field should keep to this, since a plain reader would make an omitted key look like
// a value to store.
reports::ReportEdit report_edit_of(const schemas::Record& body) {
    // The recipients list has no optional reader here, so has() decides. A body without
    // email_recipients gives nullopt, while an empty list gives a filled optional holding zero
    // addresses. review_note is the exception to the pattern: absent and empty both become an
    // empty string.
    return {.status = body.optional_text("status"),
            .assigned_to = body.optional_text("assigned_to"),
            .actions_taken = body.optional_text("actions_taken"),
            .follow_up_required = body.optional_boolean("follow_up_required"),
            .due_date = sent_datetime(body, "due_date"),
            .site = body.optional_text("site"),
            .location_area = body.optional_text("location_area"),
            .category = body.optional_text("category"),
            .subcategory = body.optional_text("subcategory"),
            .sop = body.optional_text("sop"),
            .risk = body.optional_number("risk"),
            .comments = body.optional_text("comments"),
            .people_involved = body.optional_text("people_involved"),
            .notifications = body.optional_text("notifications"),
            .external_reference = body.optional_text("external_reference"),
            .email_recipients = body.has("email_recipients")
                                    ? std::optional(body.texts("email_recipients"))
                                    : std::nullopt,
            .occurred_at = sent_datetime(body, "occurred_at"),
            .review_note = body.optional_text("review_note").value_or("")};
}

reports::NewFollowUp new_follow_up_of(const schemas::Record& body) {
    // names_workflow_key records whether the body named one of four keys, by presence and not by
    // value. A body with just a note gives false; one with a note and a due_date gives true. The
    // four has() calls mirror the four optional fields above them, so a new workflow field belongs
    // in both places.
    return {.note = body.text("note"),
            .action_taken = body.text("action_taken"),
            .status = body.optional_text("status"),
            .assigned_to = body.optional_text("assigned_to"),
            .due_date = body.optional_datetime("due_date"),
            .follow_up_required = body.optional_boolean("follow_up_required"),
            .names_workflow_key = body.has("status") || body.has("assigned_to") ||
                                  body.has("due_date") || body.has("follow_up_required")};
}

http::Answer create(RouteContext& ctx) {
    // The moment of filing comes from ctx.now() and is passed separately from occurred_at, which
    // the client may leave out.
    const Report report =
        reports::create_report(ctx.session, new_report_of(ctx.body()), ctx.user(), ctx.now());
    // The id is taken from the returned report, because the request body carries none.
    ctx.broadcast_after_commit(events::report_created(report.report_id));
    return db::row_to_json(report);
}

Json detail_json(const reports::ReportDetail& detail) {
    // The route declares this object as ReportDetailOut, so a key renamed or added here needs the
    // same change in that schema.
    return {
        {"report", db::row_to_json(detail.report)},
        {"evidence", db::rows_to_json(detail.evidence)},
        {"follow_ups", db::rows_to_json(detail.follow_ups)},
        {"audit", db::rows_to_json(detail.audit)},
        {"email_deliveries", db::rows_to_json(detail.email_deliveries)},
    };
}

http::Answer detail(RouteContext& ctx) {
    // get_report receives the user and report_detail does not. The lookup must therefore come
    // first, as it is the one place in this handler where the caller's right to the report can be
    // refused.
    const Report report = reports::get_report(ctx.session, ctx.path("report_id"), ctx.user());
    return detail_json(reports::report_detail(ctx.session, report));
}

http::Answer update(RouteContext& ctx) {
    // If update_report throws, the lines below do not run, so a refused edit queues neither mail
    // nor event.
    const reports::ReportChange change = reports::update_report(
        ctx.session, ctx.path("report_id"), report_edit_of(ctx.body()), ctx.user());
    after_change(ctx, change, events::report_updated(change.report.report_id));
    return db::row_to_json(change.report);
}

http::Answer follow_up(RouteContext& ctx) {
    // A follow-up can carry workflow fields, so the service returns a ReportChange next to the new
    // row. Passing that change to after_change lets a follow-up that closes the report send the
    // same mail as a direct edit.
    const reports::FollowUpChange added = reports::add_follow_up(
        ctx.session, ctx.path("report_id"), new_follow_up_of(ctx.body()), ctx.user(), ctx.now());
    after_change(ctx, added.change, events::report_followup(added.change.report.report_id));
    // Answers with the follow-up row, not the report; a client that needs the changed report has
    // to read it again.
    return db::row_to_json(added.follow_up);
}

http::Answer upload(RouteContext& ctx) {
    std::vector<reports::UploadedFile> files;
    // Only the parts sent under kUploadField are collected, so parts with another field name are
    // left out of the upload. With no matching part the list stays empty and goes to the service
    // like that.
    for (const http::FormFile& file : http::form_files(ctx.request, reports::kUploadField))
        files.push_back({file.filename, file.content_type, file.bytes});
    const std::string report_id = ctx.path("report_id");
    // The route declares Transaction::None, unlike the other writes in this table, so this call
    // cannot count on a transaction opened for the handler. The size limit from the settings is
    // handed over along with the files.
    const std::vector<ReportPhoto> rows =
        reports::upload_evidence(ctx.session, evidence_root(ctx), ctx.app.settings.max_upload_mb,
                                 ctx.user(), report_id, files);
    ctx.broadcast_after_commit(events::report_evidence(report_id));
    return db::rows_to_json(rows);
}

http::Answer download_evidence(RouteContext& ctx) {
    // path_integer depends on the route listing evidence_id under integer_path. The report id is
    // passed too, so the service can tie the file to the report in the path.
    const reports::EvidenceFile file =
        reports::evidence_file(ctx.session, evidence_root(ctx), ctx.user(), ctx.path("report_id"),
                               ctx.path_integer("evidence_id"));
    // The reply is built from a path rather than from bytes in memory. The stored original name
    // uses the Encoded form, where the exports use Bare. Without the inline parameter the file is
    // offered as a download.
    http::Reply reply = http::Reply::attachment(
        file.path, file.media_type, file.original_name, http::FilenameForm::Encoded,
        ctx.query().boolean("inline") ? "inline" : "attachment");
    // Tells browsers to keep to the declared media type instead of guessing one from the content.
    reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
    // When a browser opens the file inline, the sandbox policy stops scripts in it and gives it an
    // origin of its own, apart from the application's. Dropping this header would let an uploaded
    // document act as a page of this site.
    reply.headers.emplace_back("Content-Security-Policy", "sandbox");
    return reply;
}

http::Answer remove_evidence(RouteContext& ctx) {
    const std::string report_id = ctx.path("report_id");
    // The service returns the storage key, which has to be kept: once the row is removed, this is
    // the handler's link to the file on disk.
    const std::string key = reports::remove_evidence(ctx.session, ctx.user(), report_id,
                                                     ctx.path_integer("evidence_id"));
    // The file is deleted only after the commit, because a rollback can restore the row but not a
    // deleted file. Root and key are captured by value, as the handler's locals are gone when the
    // job runs.
    ctx.after_commit([root = evidence_root(ctx), key] {
        // The commit has already happened here, so a failed deletion must not surface as a failed
        // request.
        try {
            delete_evidence(key, root);
        } catch (const std::exception&) {
            // The row is gone either way; the file stays behind unreferenced.
        }
    });
    // Removal announces the same event as an upload, with the report id alone; clients have to
    // reload the evidence to learn what changed.
    ctx.broadcast_after_commit(events::report_evidence(report_id));
    return Json();
}

// Read here, drawn on the document threads once the read transaction ended.
http::Answer export_document(RouteContext& ctx) {
    // The captures are evaluated now, while the session can still be read, and the body runs
    // later. The lambda owns the document data and the root and holds no ctx; capturing ctx would
    // bring the session onto another thread.
    return http::DocumentBuild{
        [document = reports::read_report_document(ctx.session, ctx.user(), ctx.path("report_id"),
                                                  ctx.path("format_name")),
         root = evidence_root(ctx)] {
            // No format is passed here: format_name went into read_report_document, so the choice
            // between PDF and Word travels inside the document.
            return download(reports::draw_report_document(document, root));
        }};
}

}  // namespace

// Paths under /api/v1/reports; documentation tag "reports". The CSV export comes before
// the report paths, so "export" is never read as a report id. The report rules decide
// inside (scope, edit right, workflow): the routes that change a report name the roles
// those rules let through, which they check once the report is found.
void mount_reports_routes(http::RouteTable& routes) {
    // This variable shares its name with the reports namespace. Expressions such as
    // reports::kCsvType below still work, because lookup of a name before :: ignores variables.
    http::RouteFamily reports(routes, std::string(kApiPrefix) + "/reports", "reports");
    // Removing evidence is open to kManagerRoles, while uploading it is open to kReportEditors.
    // The read routes and the filing of a report admit any user, which leaves narrowing by user to
    // the service calls. Both routes with {evidence_id} must keep it in integer_path for their
    // handlers.
    reports.add({
        {.method = Method::Get,
         .path = "",
         .summary = "List reports",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = list,
         .query = {http::text_param("status", 40), http::text_param("site", 160),
                   http::text_param("assigned_to", 80), http::text_param("search", 500),
                   http::integer_param("limit", 100, 1, 1000)},
         .answer = &schemas::ReportOut,
         .answer_is_list = true,
         .answer_rows = schemas::rows_of<Report>()},
        {.method = Method::Get,
         .path = "/export/csv",
         .summary = "Reports as CSV",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = export_csv,
         .query = {http::text_param("status", 40), http::text_param("site", 160)},
         .file_types = {std::string(reports::kCsvType)}},
        {.method = Method::Post,
         .path = "",
         .summary = "File a report",
         .access = Access::any_user(),
         .transaction = Transaction::Write,
         .handler = create,
         .body = &schemas::ReportCreate,
         .answer = &schemas::ReportOut,
         .status = 201,
         .refusals = {Refusal::Forbidden}},
        {.method = Method::Get,
         .path = "/{report_id}",
         .summary = "One report with its history",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = detail,
         .answer = &schemas::ReportDetailOut,
         .refusals = {Refusal::NotFound, Refusal::Forbidden}},
        {.method = Method::Patch,
         .path = "/{report_id}",
         .summary = "Change a report",
         .access = Access::roles_in_rules(roles::kReportEditors),
         .transaction = Transaction::Write,
         .handler = update,
         .body = &schemas::ReportUpdate,
         .answer = &schemas::ReportOut,
         .refusals = {Refusal::NotFound, Refusal::Forbidden, Refusal::Conflict, Refusal::Invalid}},
        {.method = Method::Post,
         .path = "/{report_id}/follow-ups",
         .summary = "Add a follow-up",
         .access = Access::roles_in_rules(roles::kReportEditors),
         .transaction = Transaction::Write,
         .handler = follow_up,
         .body = &schemas::FollowUpCreate,
         .answer = &schemas::FollowUpOut,
         .status = 201,
         .refusals = {Refusal::NotFound, Refusal::Forbidden, Refusal::Conflict, Refusal::Invalid}},
        {.method = Method::Post,
         .path = "/{report_id}/evidence",
         .summary = "Upload evidence files",
         .access = Access::roles_in_rules(roles::kReportEditors),
         .transaction = Transaction::None,
         .handler = upload,
         .body = &schemas::EvidenceUpload,
         .body_kind = http::BodyKind::Multipart,
         .answer = &schemas::EvidenceOut,
         .answer_is_list = true,
         .status = 201,
         .refusals = {Refusal::NotFound, Refusal::Forbidden, Refusal::TooLarge,
                      Refusal::UnsupportedType, Refusal::Invalid}},
        {.method = Method::Get,
         .path = "/{report_id}/evidence/{evidence_id}",
         .summary = "One evidence file",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = download_evidence,
         .query = {http::boolean_param("inline", false)},
         .refusals = {Refusal::NotFound, Refusal::Forbidden},
         .file_types = reports::evidence_media_types(),
         .integer_path = {"evidence_id"}},
        {.method = Method::Delete,
         .path = "/{report_id}/evidence/{evidence_id}",
         .summary = "Remove an evidence file",
         .access = Access::roles_in_rules(roles::kManagerRoles),
         .transaction = Transaction::Write,
         .handler = remove_evidence,
         .status = 204,
         .uses_space_reserve = true,
         .refusals = {Refusal::NotFound, Refusal::Forbidden},
         .integer_path = {"evidence_id"}},
        {.method = Method::Get,
         .path = "/{report_id}/export/{format_name}",
         .summary = "One report as PDF or Word",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = export_document,
         .refusals = {Refusal::NotFound, Refusal::Forbidden, Refusal::Unavailable},
         .file_types = {std::string(reports::kPdfType), std::string(reports::kDocxType)}},
    });
}

}  // namespace teskar::api::routers
