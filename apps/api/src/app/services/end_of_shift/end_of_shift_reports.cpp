/*
 * Files end-of-shift reports, lists them, looks them up and records their review, and writes an
 * audit row beside each change. Submission reads the snapshot first and turns the session to
 * writing only afterwards. Review fetches its row through find_report, so the refusals of a plain
 * lookup guard the update too. Submission and review leave the commit to the caller, so a report
 * change and its audit row can be committed together.
 */
#include "app/services/end_of_shift/end_of_shift_reports.hpp"

#include "app/db/query.hpp"
#include "app/errors.hpp"
#include "app/services/audit.hpp"
#include "app/services/email/email_admin_service.hpp"
#include "app/services/end_of_shift/end_of_shift_vocabulary.hpp"
#include "app/services/end_of_shift/snapshot.hpp"
#include "app/services/end_of_shift/snapshot_json.hpp"
#include "app/services/identifiers.hpp"

namespace teskar::api::end_of_shift {
namespace {

bool is_dispatcher(const User& user) { return user.role == roles::kDispatcher; }

// The result serves twice in submit_report: it narrows the snapshot's orders, and it is the stored
// name that find_report and list_reports compare with a dispatcher's username.
std::string report_dispatcher(const std::string& sent, const User& submitter) {
    if (is_dispatcher(submitter)) return submitter.username;
    return sent.empty() ? std::string(kAllDispatchers) : sent;
}

// Where the offset of a sent date-time begins (its "Z" or sign), or npos without one.
std::size_t offset_start(std::string_view sent) {
    constexpr std::size_t kDateLength = 10;  // YYYY-MM-DD
    if (sent.size() <= kDateLength) return std::string_view::npos;
    if (sent.back() == 'Z' || sent.back() == 'z') return sent.size() - 1;
    // The search starts behind the date, since the hyphens of the date would otherwise pass for a
    // sign. "2026-03-02T08:00:00-05:00" gives 19, and a text without a sign gives npos.
    const std::size_t sign = sent.find_first_of("+-", kDateLength);
    return sign;
}

}  // namespace

EndOfShift find_report(db::Session& session, std::string_view report_id, const User& viewer,
                       bool lock) {
    auto query = session.query<EndOfShift>().where(
        db::eq(&EndOfShift::shift_report_id, std::string(report_id)));
    // Has to be set before first() runs the query, so that the row read is the row locked.
    if (lock) query.for_update();
    const auto report = query.first();
    if (!report) throw not_found(std::string(message::kReportNotFound));
    if (is_dispatcher(viewer) && report->dispatcher != viewer.username)
        throw forbidden(std::string(message::kOutsideScope));
    return *report;
}

db::TableRows<EndOfShift> list_reports(db::Session& session, const User& viewer,
                                       const ReportFilters& filters, std::int64_t limit) {
    auto query = session.query<EndOfShift>();
    if (filters.status) query.where(db::eq(&EndOfShift::status, *filters.status));
    if (filters.site) query.where(db::eq(&EndOfShift::site_filter, *filters.site));
    if (filters.dispatcher) query.where(db::eq(&EndOfShift::dispatcher, *filters.dispatcher));
    // Added to the requested filters, not put in place of them: a dispatcher who asks for another
    // dispatcher's name gets an empty list and no refusal.
    if (is_dispatcher(viewer)) query.where(db::eq(&EndOfShift::dispatcher, viewer.username));
    // The id settles the order of reports created at the same instant, so the limit cuts the list
    // at a definite place.
    return query.order_by(&EndOfShift::created_at, db::Order::Desc)
        .order_by(&EndOfShift::shift_report_id, db::Order::Desc)
        .limit(limit)
        .rows();
}

EndOfShift submit_report(db::Session& session, const Submission& sent, const User& submitter) {
    EndOfShift report;
    report.shift_start = sent.shift_start;
    report.shift_end = sent.shift_end;
    report.dispatcher = report_dispatcher(sent.dispatcher, submitter);
    const std::string site = sent.site_filter;
    report.site_filter = site == kAllSites ? "" : site;
    // Built before the session switches to writing and before an id exists, so a refused window
    // leaves neither a report nor an audit row behind.
    const Snapshot snapshot = build_snapshot(session, report.shift_start, report.shift_end,
                                             report.dispatcher, report.site_filter);

    report.shift_report_id = public_id(kEndOfShiftIdPrefix, session.now());
    report.submitted_by = submitter.username;
    report.status = std::string(kSubmitted);
    report.narrative = sent.narrative;
    report.handoff_notes = sent.handoff_notes;
    report.staffing_issues = sent.staffing_issues;
    report.follow_up_items = sent.follow_up_items;
    // The three documents are copies of what was read above; later changes to the orders or shifts
    // do not reach a submitted report.
    report.metrics = metrics_json(snapshot.metrics);
    report.order_snapshot = rows_json(snapshot.orders);
    report.roster_snapshot = rows_json(snapshot.roster);
    report.email_recipients = sent.email_recipients;
    report.email_status = std::string(kEmailNotSent);

    session.switch_mode(db::TransactionMode::Write);
    session.add(report);
    // The note is made from the text as sent because the parsed bounds are UTC instants and no
    // longer show the client's offset.
    audit(session, {std::string(audit_entity::kEndOfShift), report.shift_report_id,
                    submitter.username, std::string(audit_action::kEndOfShiftSubmitted), "", "", "",
                    bound_as_sent(sent.shift_start_sent) + " through " +
                        bound_as_sent(sent.shift_end_sent)});
    return report;
}

bool emails_on_submission(db::Session& session, const Settings& settings, bool requested) {
    // A requested e-mail short-circuits the test, so the settings row is then neither read nor
    // created.
    return requested || effective_email_settings(session, settings).send_eos_on_submit;
}

EndOfShift review_report(db::Session& session, std::string_view report_id, std::string_view status,
                         const std::string& review_notes, const User& reviewer) {
    // Locked from this read until the transaction ends, so the status kept as `previous` is the
    // one this review replaces, even when two reviews arrive together.
    EndOfShift report = find_report(session, report_id, reviewer, true);
    const std::string previous = report.status;
    report.status = std::string(status);
    report.review_notes = review_notes;
    report.reviewed_by = reviewer.username;
    report.reviewed_at = session.now();
    // Writes just these four columns; the texts, the snapshots and the e-mail status of the row
    // stay as they are.
    session.update_columns(report, &EndOfShift::status, &EndOfShift::review_notes,
                           &EndOfShift::reviewed_by, &EndOfShift::reviewed_at);
    audit(session,
          {std::string(audit_entity::kEndOfShift), report.shift_report_id, reviewer.username,
           audit_action::end_of_shift_marked(status), "", previous, report.status, review_notes});
    return report;
}

// Status and error come from the `report` passed in, not from a fresh read, so it must already
// carry the outcome of the delivery.
void audit_email_request(db::Session& session, const EndOfShift& report, const User& actor) {
    audit(session, {std::string(audit_entity::kEndOfShift), report.shift_report_id, actor.username,
                    std::string(audit_action::kEndOfShiftEmailRequested), "", "",
                    report.email_status, report.email_error});
}

ReportDetail report_detail(db::Session& session, const EndOfShift& report) {
    // The report is copied as passed, while its events and deliveries are queried now by its
    // public id.
    return {
        .report = report,
        .audit = audit_trail(session, audit_entity::kEndOfShift, report.shift_report_id,
                             AuditOrder::NewestFirst),
        .email_deliveries =
            session.query<EndOfShiftEmailDelivery>()
                .where(db::eq(&EndOfShiftEmailDelivery::shift_report_id, report.shift_report_id))
                .order_by(&EndOfShiftEmailDelivery::created_at, db::Order::Desc)
                .order_by(&EndOfShiftEmailDelivery::id, db::Order::Desc)
                .all(),
    };
}

std::string bound_as_sent(std::string_view sent) {
    const std::size_t offset = offset_start(sent);
    const std::string_view local = sent.substr(0, offset);
    // The offset is cut off before parsing, so the clock time stays the client's own and is not
    // moved to UTC. The first 19 characters end at the seconds, which drops a fraction.
    const std::string seconds = to_storage_text(*parse_datetime(local)).substr(0, 19);
    if (offset == std::string_view::npos) return seconds;
    if (sent[offset] == 'Z' || sent[offset] == 'z') return seconds + "+00:00";
    std::string zone(sent.substr(offset));
    // Puts the colon behind the sign and two hour digits: "-0500" becomes "-05:00".
    if (zone.find(':') == std::string::npos) zone.insert(3, ":");
    return seconds + zone;
}

}  // namespace teskar::api::end_of_shift
