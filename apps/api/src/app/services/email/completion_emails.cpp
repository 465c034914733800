/*
 * Composes the plain-text e-mails for a completed dispatch order and a closed report, and hands
 * each to record_attempt, which stores the outcome. Both senders follow one path: read the
 * effective settings, merge recipients, write subject and body, fill the record's own fields, then
 * run the attempt. The report variant also supplies a callback that builds the PDF, which runs
 * only if the attempt gets as far as sending.
 */
#include "app/services/email/completion_emails.hpp"

#include <charconv>

#include "app/services/email/delivery_attempt.hpp"
#include "app/services/reports/report_exports.hpp"

namespace teskar::api {
namespace {

std::string or_not_recorded(const std::string& value) {
    return value.empty() ? "Not recorded" : value;
}

// The shortest form that reads back as the value: 3 for 3.0, 2.5 for 2.5.
std::string general_number(double value) {
    // 32 characters hold the shortest form of any double, which needs at most 24, so the error
    // code of to_chars is not looked at.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    // to_chars writes no terminating zero, so the string is cut at the returned end.
    return std::string(buffer, end);
}

std::string dispatch_body(const DispatchOrder& order, const std::string& initiated_by) {
    return "Dispatch order " + order.dispatch_id + " has been completed.\n\n" +
           "Priority: " + order.priority + "\n" + "Site: " + order.site + "\n" +
           "Location: " + or_not_recorded(order.location_area) + "\n" + "Title: " + order.title +
           "\n" + "Assigned officer: " + order.assigned_to + "\n" +
           "Completed by: " + initiated_by + "\n" +
           "Linked report: " + (order.linked_report_id.empty() ? "None" : order.linked_report_id) +
           "\n\n" + "Response note:\n" +
           (order.response_note.empty() ? "No response note recorded." : order.response_note) +
           "\n";
}

std::string report_body(const Report& report, const std::string& initiated_by) {
    return "Operational report " + report.report_id + " has been closed.\n\n" +
           "Site: " + report.site + "\n" + "Location: " + or_not_recorded(report.location_area) +
           "\n" + "Category: " + or_not_recorded(report.category) + "\n" +
           "Risk: " + general_number(report.risk) + "\n" + "Submitted by: " + report.submitted_by +
           "\n" + "Closed by: " + initiated_by + "\n";
}

}  // namespace

DispatchEmailDelivery send_completed_dispatch(db::Session& session, const EmailSources& sources,
                                              const DispatchOrder& order,
                                              const std::string& initiated_by) {
    // These settings supply only the configured recipients; whether delivery is enabled is read
    // again when the attempt runs.
    const auto settings = effective_email_settings(session, sources.settings);
    // The order's own recipients come first, so an address that is in both lists keeps the order's
    // spelling and place.
    DeliveryAttempt attempt{merged_recipients(order.email_recipients, settings.dispatch_recipients),
                            "Completed dispatch " + order.dispatch_id + " \u00B7 " + order.site,
                            dispatch_body(order, initiated_by),
                            "No dispatch completion recipients were configured."};
    // Recipients, subject, status and error are left alone here, because record_attempt fills them
    // in.
    DispatchEmailDelivery record;
    record.dispatch_id = order.dispatch_id;
    record.initiated_by = initiated_by;
    return record_attempt(session, sources, record, attempt);
}

EmailDelivery send_completed_report(db::Session& session, const EmailSources& sources,
                                    BoundedPool& documents,
                                    const std::filesystem::path& storage_root, const Report& report,
                                    const std::string& initiated_by) {
    const auto settings = effective_email_settings(session, sources.settings);
    const std::string attachment = report.report_id + ".pdf";
    // The callback captures by reference. That holds because record_attempt runs it before this
    // function returns; a DeliveryAttempt kept for later would refer to dead locals.
    DeliveryAttempt attempt{
        merged_recipients(report.email_recipients, settings.report_recipients),
        "Completed operational report " + report.report_id + " \u00B7 " + report.site,
        report_body(report, initiated_by), "No report completion recipients were configured.", [&] {
            // Everything the PDF needs from the database is read first, while the session may
            // still be used for it.
            const reports::ReportContent content = reports::read_report_content(session, report);
            // Ends the read and gives the connection back before the wait for the pool, so a long
            // queue of documents ties up no connection.
            session.commit_and_release();
            std::string pdf;
            // The result goes into a local that is moved into the attachment on the next line, so
            // the run has to be finished when this call returns. An exception leaving the callback
            // is recorded as a Failed attempt.
            documents.run([&] { pdf = reports::build_report_pdf(content, storage_root); });
            return std::vector<EmailAttachment>{{attachment, "application/pdf", std::move(pdf)}};
        }};
    EmailDelivery record;
    record.report_id = report.report_id;
    record.initiated_by = initiated_by;
    // Set before the attempt, so a Skipped or Failed record names the PDF too, though none went
    // out.
    record.attachment_names = Json::array({attachment});
    return record_attempt(session, sources, record, attempt);
}

}  // namespace teskar::api
