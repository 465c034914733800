/*
 * Puts report rows and evidence files in place without going through the HTTP routes, and reads
 * them back for comparison. Each database helper opens its own session on the app's engine, so the
 * readers see what was committed before them. A report has to exist before evidence is added to
 * it. The last two functions touch no database: one encodes an upload body, the other picks the
 * error text out of an answer.
 */
#include "support/report_fixture.hpp"

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/services/storage.hpp"
#include "support/legacy_import.hpp"

namespace teskar::test {

using namespace api;

Report add_report(TestApp& app, const std::string& report_id, const std::string& submitted_by,
                  const std::string& status, const std::string& assigned_to) {
    db::Session session(app.engine());
    Report report;
    report.report_id = report_id;
    // Taken from the app's clock and not the system's, so the age is one hour in the time the app
    // itself sees.
    report.submitted_at = app.clock().now().plus_seconds(-3600);
    report.last_updated = report.submitted_at;
    report.site = "North Gate";
    report.comments = "Fence damaged near the east gate.";
    report.submitted_by = submitted_by;
    report.status = status;
    report.assigned_to = assigned_to;
    session.add(report);
    session.commit();
    return report;
}

ReportPhoto add_evidence(TestApp& app, const std::string& report_id,
                         const std::string& original_name, const std::string& bytes,
                         const std::string& content_type) {
    const auto root = storage_root(app.settings().report_storage_path());
    ReportPhoto row;
    row.report_id = report_id;
    row.storage_key = create_storage_key(report_id, original_name);
    row.original_name = original_name;
    row.content_type = content_type;
    // With empty bytes the row still gets its storage key, which gives a test a photo whose file
    // is missing.
    if (!bytes.empty()) write_evidence(row.storage_key, bytes, root);
    db::Session session(app.engine());
    session.add(row);
    // Throws when the report does not exist, before the commit but after the file was written.
    Report report = session.get<Report>(report_id).value();
    report.image_names.push_back(original_name);
    // The photo row and the report's list of names go into one commit, so neither is stored
    // without the other.
    session.update_columns(report, &Report::image_names);
    session.commit();
    return row;
}

Report stored_report(TestApp& app, const std::string& report_id) {
    db::Session session(app.engine(), db::TransactionMode::Read);
    return session.get<Report>(report_id).value();
}

ReportState report_state(TestApp& app, const std::string& report_id) {
    db::Session session(app.engine(), db::TransactionMode::Read);
    ReportState state;
    state.reports = session.query<Report>().count();
    state.photos = session.query<ReportPhoto>().count();
    state.follow_ups = session.query<ReportFollowUp>().count();
    state.audit = session.query<AuditEvent>().count();
    state.deliveries = session.query<EmailDelivery>().count();
    state.files = files_below(app.settings().report_storage_path());
    // An unknown report leaves image_names null, so the state can also be taken before a report
    // exists or after it is gone.
    if (const auto report = session.get<Report>(report_id)) state.image_names = report->image_names;
    return state;
}

FormBody form_body(const std::vector<FilePart>& parts) {
    // No part may contain this text in its bytes, as nothing here checks for it.
    const std::string boundary = "----teskar-test-boundary-7f3a";
    std::string body;
    for (const FilePart& part : parts) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + part.field + "\"; filename=\"" +
                part.filename + "\"\r\n";
        if (!part.content_type.empty()) body += "Content-Type: " + part.content_type + "\r\n";
        body += "\r\n" + part.bytes + "\r\n";
    }
    // The closing delimiter has two more dashes; with no parts it is the whole body.
    body += "--" + boundary + "--\r\n";
    return {body, {{"Content-Type", "multipart/form-data; boundary=" + boundary}}};
}

std::string detail_of(const std::string& body) {
    // With exceptions off, text that is not JSON gives a discarded value, which is no object and
    // so ends as "".
    const Json answer = Json::parse(body, nullptr, false);
    if (!answer.is_object() || !answer.contains("detail") || !answer["detail"].is_string())
        return "";
    return answer["detail"];
}

}  // namespace teskar::test
