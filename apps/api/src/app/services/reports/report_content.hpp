#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/report.hpp"
#include "app/services/people_time.hpp"

// What the report PDF and Word documents show, and the value rules they share.
namespace teskar::api::reports {

inline constexpr std::string_view kNotRecorded = "Not recorded";
inline constexpr std::string_view kUnassigned = "Unassigned";
inline constexpr std::string_view kDocumentHeader = "Y.M.I.R. FOLM";
inline constexpr std::string_view kEvidenceUnavailable =
    "Stored evidence file is unavailable in this installation.";
inline constexpr std::string_view kPreviewNotEmbedded =
    "Image preview could not be embedded; the original evidence remains stored with the report.";

// The four narrative sections: title and the report's text, in document order.
struct Narrative {
    std::string_view title;
    std::string Report::*text;
};
inline constexpr Narrative kNarratives[] = {
    {"Observation / Incident Narrative", &Report::comments},
    {"People Involved or Witnesses", &Report::people_involved},
    {"Actions Taken", &Report::actions_taken},
    {"Notifications and Escalation", &Report::notifications},
};

// A report with its related rows, each list oldest first, and the submitter's zone.
struct ReportContent {
    Report report{};
    DisplayZone zone = DisplayZone::utc();
    std::vector<ReportPhoto> evidence{};       // by uploaded_at
    std::vector<ReportFollowUp> follow_ups{};  // by created_at
    std::vector<AuditEvent> audit{};           // entity "report", by occurred_at
};

// Reads the related rows and the submitter's zone through `session`; writes nothing.
ReportContent read_report_content(db::Session& session, const Report& report);

// `value` trimmed, or `fallback` when that leaves nothing.
std::string text_or(std::string_view value, std::string_view fallback = kNotRecorded);
// A moment in the display zone, "Not recorded" when missing.
std::string shown_time(const std::optional<DateTime>& moment, const DisplayZone& zone);
// The stored date part, "%Y-%m-%d" without zone conversion; `fallback` when missing.
std::string shown_due_date(const std::optional<DateTime>& due,
                           std::string_view fallback = kNotRecorded);
// At most six significant digits, no trailing zeros or point: 3, 2.5.
std::string risk_text(double risk);
// The subcategory, else the SOP, else "Not recorded".
std::string type_text(const Report& report);
// "{original_name} · {content_type} · {uploaded}".
std::string evidence_line(const ReportPhoto& photo, const DisplayZone& zone);
// The non-empty ones of action and note joined by a line feed, trimmed; else
// "Workflow update".
std::string entry_text(const ReportFollowUp& follow_up);
// The PDF's workflow column: "Status: a → b" and "Assigned: x → y" joined by "; ", else
// the entry type.
std::string pdf_workflow_text(const ReportFollowUp& follow_up);
// The Word file's workflow column: "a → b" for a status change, else the entry type.
std::string docx_workflow_text(const ReportFollowUp& follow_up);
// An audit event's note, else "{old} → {new}" for a field change, else empty.
std::string change_text(const AuditEvent& event);

}  // namespace teskar::api::reports
