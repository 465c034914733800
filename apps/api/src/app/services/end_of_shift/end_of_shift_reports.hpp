#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/config/settings.hpp"
#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/db/table_rows.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/end_of_shift.hpp"
#include "app/models/user.hpp"

// End-of-shift reports: submitted with a frozen snapshot, reviewed, never deleted.
// Dispatchers reach only the reports that name them as dispatcher.
namespace teskar::api::end_of_shift {

// The report as `viewer` may see it. Refusals: 404 kReportNotFound, then for a dispatcher
// a report naming another dispatcher 403 kOutsideScope. `lock` locks the row until the
// session's transaction ends (a write transaction on SQLite).
EndOfShift find_report(db::Session& session, std::string_view report_id, const User& viewer,
                       bool lock = false);

// Exact filters of the list; nothing means any.
struct ReportFilters {
    std::optional<std::string> status;
    std::optional<std::string> site;  // against the stored site_filter
    std::optional<std::string> dispatcher;
};

// Newest first, at most `limit`; a dispatcher's list holds only their own reports.
db::TableRows<EndOfShift> list_reports(db::Session& session, const User& viewer,
                                       const ReportFilters& filters, std::int64_t limit);

// An EndOfShiftCreate body. The window bounds keep the text the client sent as well, for
// the audit note.
struct Submission {
    DateTime shift_start;
    DateTime shift_end;
    std::string shift_start_sent;
    std::string shift_end_sent;
    std::string dispatcher;
    std::string site_filter;
    std::string narrative;
    std::string handoff_notes;
    std::string staffing_issues;
    std::string follow_up_items;
    std::vector<std::string> email_recipients;
};

// A submission as a new report by `submitter`: the dispatcher is a
// dispatcher's own name whatever was sent, else the sent one ("" becomes "All
// dispatchers"); "All sites" is stored as ""; the snapshot is built in the session's
// current transaction (window refusals of build_snapshot, nothing stored). Then switches
// the session to writes and adds the row "Submitted", "Not sent", with its audit row
// "End-of-shift report submitted" noting the bounds as sent. Not committed.
EndOfShift submit_report(db::Session& session, const Submission& sent, const User& submitter);

// Whether a submission is e-mailed: asked for, or the settings send every submission.
// Reads row 1 of the e-mail settings (which may be created and committed).
bool emails_on_submission(db::Session& session, const Settings& settings, bool requested);

// Sets status, notes, reviewer and time (now) of the locked row and audits "End-of-shift
// marked {status}" from the previous status. Refusals: 404 kReportNotFound. Needs a write
// transaction; not committed.
EndOfShift review_report(db::Session& session, std::string_view report_id, std::string_view status,
                         const std::string& review_notes, const User& reviewer);

// The audit row "End-of-shift email requested" of a delivery made on request, with the
// report's e-mail status and error after it. Needs a write transaction; not committed.
void audit_email_request(db::Session& session, const EndOfShift& report, const User& actor);

// A report with its audit events and e-mail attempts, each newest first: what
// EndOfShiftDetailOut answers.
struct ReportDetail {
    EndOfShift report;
    std::vector<AuditEvent> audit;
    std::vector<EndOfShiftEmailDelivery> email_deliveries;
};

// Reads only.
ReportDetail report_detail(db::Session& session, const EndOfShift& report);

// A window bound as the client sent it, for people: date, blank, time to the second and
// the offset it carried ("+00:00" for "Z"), e.g. "2026-03-02 08:00:00+00:00"; none when
// it carried none. `sent` must read as a date-time.
std::string bound_as_sent(std::string_view sent);

}  // namespace teskar::api::end_of_shift
