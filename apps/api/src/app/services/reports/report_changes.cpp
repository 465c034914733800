#include "app/services/reports/report_changes.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <variant>

#include "app/errors.hpp"
#include "app/python_literal.hpp"
#include "app/security/roles.hpp"
#include "app/services/audit.hpp"
#include "app/services/change_audit.hpp"
#include "app/services/identifiers.hpp"
#include "app/services/people_time.hpp"
#include "app/services/reports/report_rules.hpp"
#include "app/text.hpp"

namespace teskar::api::reports {
namespace {

constexpr std::string_view kWorkflowUpdate = "Workflow update";
constexpr std::string_view kFollowUp = "Follow-up";
constexpr std::size_t kCreatedNoteLength = 500;
constexpr std::size_t kFollowUpNoteLength = 1500;

// The report fields an update may change, in the record's field order.
using ReportMember = std::variant<std::string Report::*, bool Report::*, double Report::*,
                                  std::optional<DateTime> Report::*, Json Report::*>;
struct UpdatableField {
    std::string_view name;
    ReportMember member;
};
const std::array<UpdatableField, 17> kUpdatableFields = {{
    {"status", &Report::status},
    {"assigned_to", &Report::assigned_to},
    {"actions_taken", &Report::actions_taken},
    {"follow_up_required", &Report::follow_up_required},
    {"due_date", &Report::due_date},
    {"site", &Report::site},
    {"location_area", &Report::location_area},
    {"category", &Report::category},
    {"subcategory", &Report::subcategory},
    {"sop", &Report::sop},
    {"risk", &Report::risk},
    {"comments", &Report::comments},
    {"people_involved", &Report::people_involved},
    {"notifications", &Report::notifications},
    {"external_reference", &Report::external_reference},
    {"email_recipients", &Report::email_recipients},
    {"occurred_at", &Report::occurred_at},
}};

// "YYYY-MM-DD HH:MM:SS", the fraction only when not zero.
std::string plain_datetime_text(const DateTime& value) {
    std::string text = to_storage_text(value);
    if (text.ends_with(".000000")) text.resize(text.size() - 7);
    return text;
}

// The offset in minutes that a date-time text carries ("Z" is 0), if any.
std::optional<std::int64_t> sent_offset_minutes(const std::string& text) {
    std::string local = text;
    if (local.ends_with('Z') || local.ends_with('z')) {
        local.pop_back();
    } else {
        const auto sign = local.find_last_of("+-");
        if (sign == std::string::npos || sign <= 10) return std::nullopt;  // the date's own "-"
        local.resize(sign);
    }
    const auto instant = parse_datetime(text);
    const auto naive = parse_datetime(local);
    if (!instant || !naive) return std::nullopt;
    return (naive->micros - instant->micros) / 60'000'000LL;
}

// Values as "Report updated" writes them: nothing, "", false and an empty list as "";
// true as "True"; numbers with a point; lists as ['a', 'b']; date-times as
// "YYYY-MM-DD HH:MM:SS[.ffffff]" and, for a value sent with a zone, its offset.
std::string change_text(const std::string& value) { return value; }
std::string change_text(bool value) { return value ? flag_text(true) : ""; }
std::string change_text(double value) { return float_text(value); }
std::string change_text(const Json& list) { return list.empty() ? "" : python_literal(list); }
std::string change_text(const std::optional<DateTime>& value,
                        std::optional<std::int64_t> offset_minutes = std::nullopt) {
    if (!value) return "";
    if (!offset_minutes) return plain_datetime_text(*value);
    const std::int64_t minutes = std::llabs(*offset_minutes);
    char offset[24];
    std::snprintf(offset, sizeof offset, "%c%02lld:%02lld", *offset_minutes < 0 ? '-' : '+',
                  static_cast<long long>(minutes / 60), static_cast<long long>(minutes % 60));
    return plain_datetime_text(value->plus_seconds(*offset_minutes * 60.0)) + offset;
}

// The changes of one update: each sent field that differs is stored and audited.
class FieldChanges {
  public:
    FieldChanges(db::Session& session, Report& report, const schemas::Record& body, AuditEntry base)
        : report_(report), body_(body), audit_(session, std::move(base)) {}

    void apply(const UpdatableField& field) {
        if (!body_.has(field.name)) return;
        std::visit([&](auto member) { change(field.name, report_.*member); }, field.member);
    }
    int changed() const { return audit_.changed(); }

  private:
    void change(std::string_view name, std::string& stored) {
        record(name, stored, body_.text(name), change_text(stored), change_text(body_.text(name)));
    }
    void change(std::string_view name, bool& stored) {
        const bool next = body_.boolean(name);
        record(name, stored, next, change_text(stored), change_text(next));
    }
    void change(std::string_view name, double& stored) {
        const double next = body_.number(name);
        record(name, stored, next, change_text(stored), change_text(next));
    }
    void change(std::string_view name, Json& stored) {
        const Json& next = body_.value(name);
        record(name, stored, next, change_text(stored), change_text(next));
    }
    void change(std::string_view name, std::optional<DateTime>& stored) {
        const std::optional<DateTime> next = body_.optional_datetime(name);
        const Json& sent = body_.values().at(std::string(name));
        const auto offset =
            sent.is_string() ? sent_offset_minutes(sent.get<std::string>()) : std::nullopt;
        record(name, stored, next, change_text(stored), change_text(next, offset));
    }

    template <class T>
    void record(std::string_view name, T& stored, const T& next, std::string old_text,
                std::string new_text) {
        audit_.change_as(name, stored, next, std::move(old_text), std::move(new_text));
    }

    Report& report_;
    const schemas::Record& body_;
    // The texts are the report trail's own (change_text), given to each change.
    ChangeAudit<PlainChangeText> audit_;
};

AuditEntry report_audit(const Report& report, const User& user, std::string_view action) {
    return {std::string(audit_entity::kReport), report.report_id, user.username,
            std::string(action)};
}

// One history row of the report as it is now, after a change from `before`.
ReportFollowUp history_row(const Report& before, const Report& now, const User& user,
                           std::string_view entry_type, std::string note,
                           std::string action_taken) {
    ReportFollowUp row;
    row.report_id = now.report_id;
    row.created_by = user.username;
    row.entry_type = std::string(entry_type);
    row.note = std::move(note);
    row.action_taken = std::move(action_taken);
    row.status_from = before.status;
    row.status_to = now.status;
    row.assigned_from = before.assigned_to;
    row.assigned_to = now.assigned_to;
    row.due_date = now.due_date;
    row.follow_up_required = now.follow_up_required;
    return row;
}

bool entered_closed(const Report& before, const Report& now) {
    return now.status == kClosed && before.status != kClosed;
}

// A workflow key of the body with a value (a null asks for nothing).
std::optional<std::string> requested(const schemas::Record& body, std::string_view name) {
    return body.optional_text(name);
}

}  // namespace

Report create_report(db::Session& session, const schemas::Record& body, const User& user,
                     const DateTime& now) {
    const std::string assignee = body.text("assigned_to");
    if (!assignee.empty() && !roles::in_group(user.role, roles::kCommandRoles))
        throw forbidden(std::string(kCannotAssignOnSubmission));
    Report report;
    report.report_id = public_id(kReportIdPrefix, now);
    report.occurred_at = body.optional_datetime("occurred_at");
    report.submitted_at = now;
    report.site = body.text("site");
    report.location_area = body.text("location_area");
    report.category = body.text("category");
    report.subcategory = body.text("subcategory");
    report.sop = body.text("sop");
    report.risk = body.number("risk");
    report.comments = body.text("comments");
    report.actions_taken = body.text("actions_taken");
    report.people_involved = body.text("people_involved");
    report.notifications = body.text("notifications");
    report.external_reference = body.text("external_reference");
    report.submitted_by = user.username;
    report.assigned_to = assignee;
    report.due_date = body.optional_datetime("due_date");
    report.follow_up_required = body.boolean("follow_up_required");
    report.email_recipients = body.value("email_recipients");
    report.last_updated = now;
    session.add(report);
    AuditEntry entry = report_audit(report, user, audit_action::kReportCreated);
    entry.note = utf8_prefix(report.comments, kCreatedNoteLength);
    audit(session, entry);
    return report;
}

ReportChange update_report(db::Session& session, std::string_view report_id,
                           const schemas::Record& body, const User& user) {
    Report report = lock_report(session, report_id, user);
    require_edit(report, user);
    const std::string note = trim(body.optional_text("review_note").value_or(""));
    validate_workflow(report, user, requested(body, "status"), requested(body, "assigned_to"));
    const Report before = report;

    AuditEntry base = report_audit(report, user, audit_action::kReportUpdated);
    base.note = note;
    FieldChanges changes(session, report, body, base);
    for (const UpdatableField& field : kUpdatableFields) changes.apply(field);
    if (changes.changed()) session.update(report);
    if (!note.empty() && !changes.changed()) {
        AuditEntry entry = report_audit(report, user, audit_action::kReviewNoteAdded);
        entry.note = note;
        audit(session, entry);
    }
    if (changes.changed() || !note.empty()) {
        ReportFollowUp row = history_row(before, report, user, kWorkflowUpdate, note, "");
        session.add(row);
    }
    return {report, entered_closed(before, report)};
}

FollowUpChange add_follow_up(db::Session& session, std::string_view report_id,
                             const schemas::Record& body, const User& user, const DateTime& now) {
    Report report = lock_report(session, report_id, user);
    require_edit(report, user);
    validate_workflow(report, user, requested(body, "status"), requested(body, "assigned_to"));
    const Report before = report;
    const std::string note = trim(body.text("note"));
    const std::string action = trim(body.text("action_taken"));
    const bool workflow_key = body.has("status") || body.has("assigned_to") ||
                              body.has("due_date") || body.has("follow_up_required");
    if (note.empty() && action.empty() && !workflow_key) throw invalid(std::string(kEmptyFollowUp));

    if (!action.empty())
        report.actions_taken = append_action(report.actions_taken, action, user.username,
                                             user_display_zone(session, user.username), now);
    if (const auto status = body.optional_text("status")) report.status = *status;
    if (const auto assignee = body.optional_text("assigned_to")) report.assigned_to = *assignee;
    if (const auto due = body.optional_datetime("due_date")) report.due_date = *due;
    if (const auto flag = body.optional_boolean("follow_up_required"))
        report.follow_up_required = *flag;
    const bool changed =
        report.actions_taken != before.actions_taken || report.status != before.status ||
        report.assigned_to != before.assigned_to || report.due_date != before.due_date ||
        report.follow_up_required != before.follow_up_required;
    if (changed) session.update(report);

    ReportFollowUp row = history_row(before, report, user, kFollowUp, note, action);
    session.add(row);
    AuditEntry entry = report_audit(report, user, audit_action::kFollowUpAdded);
    entry.old_value = before.status;
    entry.new_value = report.status;
    std::string joined = action;
    if (!note.empty()) joined += (joined.empty() ? "" : "\n") + note;
    entry.note = utf8_prefix(joined, kFollowUpNoteLength);
    audit(session, entry);
    return {row, {report, entered_closed(before, report)}};
}

}  // namespace teskar::api::reports
