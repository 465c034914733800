/*
 * Turns HTTP requests about end-of-shift reports into calls on the eos services, and their results
 * into JSON, ready-made text or a PDF. The handlers share no state of their own: what they need
 * comes from the route context, and the table at the bottom binds each one to its path, roles,
 * body schema and transaction mode. Most handlers work inside the transaction their route
 * declares. The two that can send mail are declared with Transaction::None and move between
 * transactions themselves, so the order of their steps matters. The PDF handler reads its data
 * first and hands back a build to run later.
 */
#include "app/schemas/end_of_shift.hpp"

#include "app/db/row_json.hpp"
#include "app/events/realtime_events.hpp"
#include "app/http/route_context.hpp"
#include "app/routers/routers.hpp"
#include "app/schemas/answer_rows.hpp"
#include "app/services/end_of_shift/end_of_shift_email.hpp"
#include "app/services/end_of_shift/end_of_shift_pdf.hpp"
#include "app/services/end_of_shift/end_of_shift_reports.hpp"
#include "app/services/end_of_shift/snapshot.hpp"
#include "app/services/end_of_shift/snapshot_json.hpp"
#include "app/services/people_time.hpp"

namespace teskar::api::routers {
namespace {

using http::Access;
using http::Method;
using http::RouteContext;
using http::Transaction;

// Used both for the attachment and for the route's file_types, so that the declared and the sent
// type stay the same.
constexpr const char* kPdfType = "application/pdf";

namespace eos = end_of_shift;

// Rows asked for when the request names no limit.
constexpr int kDefaultListLimit = 250;
// Upper end of the range declared for the limit parameter; the lower end is 1.
constexpr int kMaxListLimit = 1000;

// Gives submit and email the same settings and vault, so that automatic and manual mail draw on
// the same sources.
EmailSources email_sources(const RouteContext& ctx) { return {ctx.app.settings, ctx.app.vault}; }

// Stores no report: the snapshot is built for the window in the body, under a Read transaction,
// and goes straight into the answer.
http::Answer preview(RouteContext& ctx) {
    const schemas::Record& body = ctx.body();
    // preview_answer_text already yields JSON text, so it is passed on as it is instead of going
    // through a Json value.
    return http::Reply::json_text(eos::preview_answer_text(
        eos::build_snapshot(ctx.session, body.datetime("shift_start"), body.datetime("shift_end"),
                            body.text("dispatcher"), body.text("site_filter"))));
}

// Gathers the body's fields for submit_report. The send_email flag is not among them; submit reads
// it from the body itself, because it steers the mail step and is no part of the report.
eos::Submission submission_of(const schemas::Record& body) {
    // Each shift time is taken twice, as a parsed datetime and as the body's text. The
    // initialisers must keep the order in which Submission declares its members, or the code does
    // not compile.
    return {.shift_start = body.datetime("shift_start"),
            .shift_end = body.datetime("shift_end"),
            .shift_start_sent = body.text("shift_start"),
            .shift_end_sent = body.text("shift_end"),
            .dispatcher = body.text("dispatcher"),
            .site_filter = body.text("site_filter"),
            .narrative = body.text("narrative"),
            .handoff_notes = body.text("handoff_notes"),
            .staffing_issues = body.text("staffing_issues"),
            .follow_up_items = body.text("follow_up_items"),
            .email_recipients = body.texts("email_recipients")};
}

// Passes the filters and the caller on to list_reports. The answer is made from rows, which is why
// the route also sets answer_rows for the same row type.
http::Answer list(RouteContext& ctx) {
    const http::QueryValues& query = ctx.query();
    // The three filters are matched by position, not by name: status, site, dispatcher. They are
    // all text, so a swapped pair would compile and filter on the wrong column.
    return schemas::answer_rows(
        eos::list_reports(ctx.session, ctx.user(),
                          {query.text("status"), query.text("site"), query.text("dispatcher")},
                          query.integer("limit")));
}

// Stored and committed first; the optional e-mail follows (it commits its own record);
// the event goes out last.
http::Answer submit(RouteContext& ctx) {
    // Not const, because the step below may replace it with a freshly read row. The id used for
    // the event and for the re-read comes from this result.
    EndOfShift report = eos::submit_report(ctx.session, submission_of(ctx.body()), ctx.user());
    // The lambda works on report by reference and has finished before the event is queued. When no
    // mail is due, the row is read again by its id, so the answer shows what is stored; if that
    // finds nothing, the report returned by submit_report is answered instead.
    ctx.between_transactions(db::TransactionMode::Read, [&] {
        if (eos::emails_on_submission(ctx.session, ctx.app.settings,
                                      ctx.body().boolean("send_email")))
            eos::send_end_of_shift(ctx.session, email_sources(ctx), ctx.app.documents, report,
                                   ctx.user().username, eos::kSubmissionTrigger);
        else if (auto stored = ctx.session.get<EndOfShift>(report.shift_report_id))
            report = std::move(*stored);
    });
    // The event carries just the report's id.
    ctx.broadcast_after_commit(events::end_of_shift_created(report.shift_report_id));
    return db::row_to_json(report);
}

// Shared by detail, review and email, whose routes all declare EndOfShiftDetailOut; a key changed
// here changes all three answers. The report is one object, while the audit and the deliveries are
// lists.
Json detail_json(const eos::ReportDetail& detail) {
    return {{"report", db::row_to_json(detail.report)},
            {"audit", db::rows_to_json(detail.audit)},
            {"email_deliveries", db::rows_to_json(detail.email_deliveries)}};
}

http::Answer detail(RouteContext& ctx) {
    // The lookup is given the caller as well as the id and comes first, so a refused request never
    // gets as far as the audit and the deliveries.
    const EndOfShift report = eos::find_report(ctx.session, ctx.path("report_id"), ctx.user());
    return detail_json(eos::report_detail(ctx.session, report));
}

http::Answer review(RouteContext& ctx) {
    // The one route with kReviewRoles in place of the command roles. The service gets the id, the
    // new status and the notes, and returns the report that the rest of the handler works with.
    const EndOfShift report =
        eos::review_report(ctx.session, ctx.path("report_id"), ctx.body().text("status"),
                           ctx.body().text("review_notes"), ctx.user());
    ctx.broadcast_after_commit(events::end_of_shift_reviewed(report.shift_report_id));
    // Read after the review and in the same Write transaction, so the answer reflects the change
    // just made.
    return detail_json(eos::report_detail(ctx.session, report));
}

// Sent whatever the send-on-submit switch says; e-mail trouble is recorded, not refused.
http::Answer email(RouteContext& ctx) {
    // Looked up before anything is sent, so an unknown or forbidden report ends the request
    // without mail.
    EndOfShift report = eos::find_report(ctx.session, ctx.path("report_id"), ctx.user());
    // Sending happens between transactions, so that none of the handler's own is held open while
    // the mail goes out.
    ctx.between_transactions(db::TransactionMode::Read, [&] {
        eos::send_end_of_shift(ctx.session, email_sources(ctx), ctx.app.documents, report,
                               ctx.user().username, eos::kManualTrigger);
    });
    // The step before ran in Read mode, and the audit entry has to be written, so the switch must
    // come before it.
    ctx.session.switch_mode(db::TransactionMode::Write);
    eos::audit_email_request(ctx.session, report, ctx.user());
    ctx.broadcast_after_commit(events::end_of_shift_email(report.shift_report_id));
    // Comes last, so that the answer includes the audit entry written above and the deliveries
    // recorded while sending.
    return detail_json(eos::report_detail(ctx.session, report));
}

// Drawn in the caller's zone on the document threads, once the read transaction ended.
http::Answer export_pdf(RouteContext& ctx) {
    // Everything that needs the session is read here, because the build below runs when the
    // transaction is over.
    EndOfShift report = eos::find_report(ctx.session, ctx.path("report_id"), ctx.user());
    // The zone belongs to the user who asks, not to the report's dispatcher, so two users may get
    // different times printed for one report.
    std::string zone = user_timezone_name(ctx.session, ctx.user().username);
    // The lambda owns the report and the zone by move. It must not capture ctx or the session,
    // since it runs after the handler has returned.
    return http::DocumentBuild{[report = std::move(report), zone = std::move(zone)] {
        // The file is named after the report: an id of R-7 gives R-7.pdf.
        return http::Reply::attachment(eos::build_pdf(report, zone), kPdfType,
                                       report.shift_report_id + ".pdf", http::FilenameForm::Bare);
    }};
}

}  // namespace

// Paths under /api/v1/end-of-shift; documentation tag "end-of-shift". The preview comes
// before the report paths, so "preview" is never read as a report id.
void mount_end_of_shift_routes(http::RouteTable& routes) {
    // The paths below are appended to this prefix, so "/{report_id}/review" becomes
    // /api/v1/end-of-shift/{report_id}/review. The name in braces must match the one the handlers
    // give to ctx.path.
    http::RouteFamily family(routes, std::string(kApiPrefix) + "/end-of-shift", "end-of-shift");
    // Shared by six of the seven routes; the review has its own roles.
    const Access command = Access::roles(eos::kCommandRoles);
    // An entry and its handler have to agree: the body schema and the query list name the fields
    // the handler reads, and the transaction mode must allow what it does. Giving submit or email
    // a transaction here would clash with the ones they manage themselves.
    family.add({
        {.method = Method::Post,
         .path = "/preview",
         .summary = "Preview a shift window's activity",
         .access = command,
         .transaction = Transaction::Read,
         .handler = preview,
         .body = &schemas::EndOfShiftPreviewRequest,
         .answer = &schemas::EndOfShiftPreviewOut,
         .refusals = {Refusal::Invalid}},
        {.method = Method::Get,
         .path = "",
         .summary = "List end-of-shift reports",
         .access = command,
         .transaction = Transaction::Read,
         .handler = list,
         .query = {http::text_param("status", 40), http::text_param("site", 160),
                   http::text_param("dispatcher", 80),
                   http::integer_param("limit", kDefaultListLimit, 1, kMaxListLimit)},
         .answer = &schemas::EndOfShiftOut,
         .answer_is_list = true,
         .answer_rows = schemas::rows_of<EndOfShift>()},
        {.method = Method::Post,
         .path = "",
         .summary = "Submit an end-of-shift report",
         .access = command,
         .transaction = Transaction::None,
         .handler = submit,
         .body = &schemas::EndOfShiftCreate,
         .answer = &schemas::EndOfShiftOut,
         .status = 201,
         .execution = http::Execution::MailDelivery,
         .refusals = {Refusal::Invalid}},
        {.method = Method::Get,
         .path = "/{report_id}",
         .summary = "One end-of-shift report",
         .access = command,
         .transaction = Transaction::Read,
         .handler = detail,
         .answer = &schemas::EndOfShiftDetailOut,
         .refusals = {Refusal::NotFound, Refusal::Forbidden}},
        {.method = Method::Patch,
         .path = "/{report_id}/review",
         .summary = "Review an end-of-shift report",
         .access = Access::roles(eos::kReviewRoles),
         .transaction = Transaction::Write,
         .handler = review,
         .body = &schemas::EndOfShiftReview,
         .answer = &schemas::EndOfShiftDetailOut,
         .refusals = {Refusal::NotFound}},
        {.method = Method::Post,
         .path = "/{report_id}/email",
         .summary = "E-mail an end-of-shift report",
         .access = command,
         .transaction = Transaction::None,
         .handler = email,
         .answer = &schemas::EndOfShiftDetailOut,
         .execution = http::Execution::MailDelivery,
         .refusals = {Refusal::NotFound, Refusal::Forbidden}},
        {.method = Method::Get,
         .path = "/{report_id}/export/pdf",
         .summary = "An end-of-shift report as PDF",
         .access = command,
         .transaction = Transaction::Read,
         .handler = export_pdf,
         .refusals = {Refusal::NotFound, Refusal::Forbidden, Refusal::Unavailable},
         .file_types = {kPdfType}},
    });
}

}  // namespace teskar::api::routers
