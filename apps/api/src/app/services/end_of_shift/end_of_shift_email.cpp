/*
 * Mails a submitted summary as a PDF and records how that went. send_end_of_shift puts recipients,
 * subject, body and a callback for the attachment into a DeliveryAttempt and hands it to
 * record_attempt. A second callback copies the outcome to the report, which is then read afresh.
 * The same time zone serves the body and the PDF.
 */
#include "app/services/end_of_shift/end_of_shift_email.hpp"

#include "app/db/query.hpp"
#include "app/models/user.hpp"
#include "app/services/email/delivery_attempt.hpp"
#include "app/services/end_of_shift/end_of_shift_pdf.hpp"
#include "app/services/people_time.hpp"

namespace teskar::api::end_of_shift {
namespace {

std::string site_text(const EndOfShift& report) {
    return report.site_filter.empty() ? std::string(kAllSites) : report.site_filter;
}

std::string body(const EndOfShift& r, const DisplayZone& zone) {
    return "End-of-shift summary " + r.shift_report_id + " has been submitted.\n\n" +
           "Shift: " + time_for_people(r.shift_start, zone) + " through " +
           time_for_people(r.shift_end, zone) + "\n" + "Dispatcher: " + r.dispatcher + "\n" +
           "Site: " + site_text(r) + "\n" + "Submitted by: " + r.submitted_by + "\n" +
           "Status: " + r.status + "\n";
}

}  // namespace

std::vector<std::string> email_recipients(db::Session& session, const Settings& settings,
                                          const EndOfShift& report) {
    std::vector<std::string> configured =
        effective_email_settings(session, settings).eos_recipients;
    // Only active users who opted in and have an address; ordering by id keeps the recipient list
    // the same from one attempt to the next.
    const auto users =
        session.query<User>()
            .where(db::eq(&User::active, true) && db::eq(&User::receive_eos_email, true) &&
                   db::ne(&User::email, std::string()))
            .order_by(&User::id)
            .all();
    for (const User& user : users) configured.push_back(user.email);
    return merged_recipients(report.email_recipients, configured);
}

EndOfShiftEmailDelivery send_end_of_shift(db::Session& session, const EmailSources& sources,
                                          BoundedPool& documents, EndOfShift& report,
                                          const std::string& initiated_by,
                                          std::string_view trigger_type) {
    const std::string attachment = report.shift_report_id + ".pdf";
    // An empty `initiated_by` means nobody in particular started the sending, so the submitter's
    // zone is used.
    const std::string zone_name =
        user_timezone_name(session, initiated_by.empty() ? report.submitted_by : initiated_by);
    const DisplayZone zone = display_zone(zone_name);
    const DeliveryAttempt attempt{
        email_recipients(session, sources.settings, report),
        "End-of-shift summary " + report.shift_report_id + " \u00B7 " + site_text(report),
        body(report, zone), std::string(message::kNoRecipients), [&] {
            // Ends the open transaction before the wait for a pool thread and the build, so
            // neither holds one open.
            session.commit();
            std::string pdf;
            // `pdf` is filled by reference on the pool, so run() has to finish before the next
            // line moves it.
            documents.run([&] { pdf = build_pdf(report, zone_name); });
            return std::vector<EmailAttachment>{{attachment, "application/pdf", std::move(pdf)}};
        }};
    EndOfShiftEmailDelivery record;
    record.shift_report_id = report.shift_report_id;
    record.trigger_type = std::string(trigger_type);
    record.initiated_by = initiated_by;
    record.attachment_names = Json::array({attachment});
    // `record` goes in as the template and comes back as the delivery's result. The callback
    // writes just two columns, so other changes to the report's row aren't overwritten.
    record = record_attempt(session, sources, record, attempt, [&](const DeliveryOutcome& outcome) {
        report.email_status = outcome.status;
        report.email_error = outcome.error;
        session.update_columns(report, &EndOfShift::email_status, &EndOfShift::email_error);
    });
    // Replaces the caller's copy with the stored row. If the row is gone, `report` keeps the
    // values it has in memory.
    if (auto stored = session.get<EndOfShift>(report.shift_report_id)) report = std::move(*stored);
    return record;
}

}  // namespace teskar::api::end_of_shift
