/*
 * Turns a new report, an edit or a follow-up into changes on the report row plus the history and
 * audit rows that describe them. Edits and follow-ups share one path: lock the row, check the edit
 * right and the workflow, copy the stored state, change the report in memory, then write what
 * differs. The copy taken before the change feeds both the history row and the answer on whether
 * the report has just been closed. All writes go through the caller's session and become permanent
 * only when the caller commits.
 */
#include "app/services/reports/report_changes.hpp"

#include <cstdio>
#include <cstdlib>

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

// These two texts are stored as the entry_type of history rows, and the documents print that type
// when a row has no workflow change to show, so rewording them changes printed reports.
constexpr std::string_view kWorkflowUpdate = "Workflow update";
constexpr std::string_view kFollowUp = "Follow-up";
constexpr std::size_t kCreatedNoteLength = 500;
constexpr std::size_t kFollowUpNoteLength = 1500;

// "YYYY-MM-DD HH:MM:SS", the fraction only when not zero.
std::string plain_datetime_text(const DateTime& value) {
    // A zero fraction is exactly seven characters, the point and six digits: "2024-05-01
    // 08:30:00.000000" becomes "2024-05-01 08:30:00", while a value ending in ".250000" stays
    // whole.
    std::string text = to_storage_text(value);
    if (text.ends_with(".000000")) text.resize(text.size() - 7);
    return text;
}

// The offset in minutes that a date-time text carries ("Z" is 0), if any.
std::optional<std::int64_t> sent_offset_minutes(const std::string& text) {
    // The offset is found by parsing the text twice, with its zone and with the zone cut off, and
    // taking the difference; text that fails either parse has no offset.
    std::string local = text;
    if (local.ends_with('Z') || local.ends_with('z')) {
        local.pop_back();
    } else {
        const auto sign = local.find_last_of("+-");
        // Index 10 is the place right after "YYYY-MM-DD". In "2024-05-01T10:00" the last sign
        // found is the date's at index 7, so there is no offset; in "2024-05-01T10:00:00+02:00" it
        // is at 19 and is cut there.
        if (sign == std::string::npos || sign <= 10) return std::nullopt;  // the date's own "-"
        local.resize(sign);
    }
    const auto instant = parse_datetime(text);
    const auto naive = parse_datetime(local);
    if (!instant || !naive) return std::nullopt;
    // For 10:00+02:00 the instant is 08:00 and the bare reading is 10:00: 7,200,000,000
    // microseconds, divided by 60,000,000, gives 120 minutes.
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
    // The sign is printed on its own, so hours and minutes are taken from the absolute value: -90
    // gives 1 and 30, written "-01:30". Dividing the negative number would put a second minus into
    // the text.
    const std::int64_t minutes = std::llabs(*offset_minutes);
    char offset[24];
    std::snprintf(offset, sizeof offset, "%c%02lld:%02lld", *offset_minutes < 0 ? '-' : '+',
                  static_cast<long long>(minutes / 60), static_cast<long long>(minutes % 60));
    // Shifts the instant back to the sender's clock before the offset is added: 08:00 with 120
    // minutes reads "10:00:00+02:00".
    return plain_datetime_text(value->plus_seconds(*offset_minutes * 60.0)) + offset;
}

// The changes of one update: each sent field that differs is stored and audited.
class FieldChanges {
  public:
    FieldChanges(db::Session& session, AuditEntry base) : audit_(session, std::move(base)) {}

    template <class T>
    void apply(std::string_view name, T& stored, const std::optional<T>& sent) {
        // Both texts are built as arguments, before record can overwrite `stored`; made any later,
        // the old text would show the new value. A field that was not sent is left alone.
        if (sent) record(name, stored, *sent, change_text(stored), change_text(*sent));
    }
    void apply(std::string_view name, Json& stored,
               const std::optional<std::vector<std::string>>& sent) {
        if (!sent) return;
        // The list is converted first so that it is compared and stored in the same Json form as
        // the column.
        const Json next(*sent);
        record(name, stored, next, change_text(stored), change_text(next));
    }
    void apply(std::string_view name, std::optional<DateTime>& stored,
               const std::optional<SentDateTime>& sent) {
        // Two levels of absence matter here: no SentDateTime means the field was not sent, while
        // one without a value is a sent null, which clears the stored date.
        if (!sent) return;
        // Only the new text can carry an offset; the stored value keeps none, so the old text is
        // written without it.
        const auto offset = sent->value ? sent_offset_minutes(sent->text) : std::nullopt;
        record(name, stored, sent->value, change_text(stored), change_text(sent->value, offset));
    }
    int changed() const { return audit_.changed(); }

  private:
    template <class T>
    void record(std::string_view name, T& stored, const T& next, std::string old_text,
                std::string new_text) {
        audit_.change_as(name, stored, next, std::move(old_text), std::move(new_text));
    }

    // The texts are the report trail's own (change_text), given to each change.
    ChangeAudit<PlainChangeText> audit_;
};

// Each field the edit sent, in the record's field order (the order of its audit rows).
void apply_edit(FieldChanges& changes, Report& report, const ReportEdit& edit) {
    // review_note is the one member of the edit not applied here, because update_report writes it
    // to the audit trail and the history row instead.
    changes.apply("status", report.status, edit.status);
    changes.apply("assigned_to", report.assigned_to, edit.assigned_to);
    changes.apply("actions_taken", report.actions_taken, edit.actions_taken);
    changes.apply("follow_up_required", report.follow_up_required, edit.follow_up_required);
    changes.apply("due_date", report.due_date, edit.due_date);
    changes.apply("site", report.site, edit.site);
    changes.apply("location_area", report.location_area, edit.location_area);
    changes.apply("category", report.category, edit.category);
    changes.apply("subcategory", report.subcategory, edit.subcategory);
    changes.apply("sop", report.sop, edit.sop);
    changes.apply("risk", report.risk, edit.risk);
    changes.apply("comments", report.comments, edit.comments);
    changes.apply("people_involved", report.people_involved, edit.people_involved);
    changes.apply("notifications", report.notifications, edit.notifications);
    changes.apply("external_reference", report.external_reference, edit.external_reference);
    changes.apply("email_recipients", report.email_recipients, edit.email_recipients);
    changes.apply("occurred_at", report.occurred_at, edit.occurred_at);
}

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
    // Status and assignee are kept as a from/to pair, equal when unchanged; due date and follow-up
    // flag are kept only as they stand after the change.
    row.status_from = before.status;
    row.status_to = now.status;
    row.assigned_from = before.assigned_to;
    row.assigned_to = now.assigned_to;
    row.due_date = now.due_date;
    row.follow_up_required = now.follow_up_required;
    return row;
}

bool entered_closed(const Report& before, const Report& now) {
    // Editing a report that was already closed gives false, so the caller acts once for each move
    // into Closed and not on every later edit.
    return now.status == kClosed && before.status != kClosed;
}

}  // namespace

Report create_report(db::Session& session, const NewReport& sent, const User& user,
                     const DateTime& now) {
    const std::string& assignee = sent.assigned_to;
    // An empty assignee passes for every role, and the refusal comes before anything is added to
    // the session.
    if (!assignee.empty() && !roles::in_group(user.role, roles::kCommandRoles))
        throw forbidden(std::string(kCannotAssignOnSubmission));
    Report report;
    // The same `now` goes into the id, submitted_at and last_updated, so the three agree. The
    // status is not set here and stays at the model's default.
    report.report_id = public_id(kReportIdPrefix, now);
    report.occurred_at = sent.occurred_at;
    report.submitted_at = now;
    report.site = sent.site;
    report.location_area = sent.location_area;
    report.category = sent.category;
    report.subcategory = sent.subcategory;
    report.sop = sent.sop;
    report.risk = sent.risk;
    report.comments = sent.comments;
    report.actions_taken = sent.actions_taken;
    report.people_involved = sent.people_involved;
    report.notifications = sent.notifications;
    report.external_reference = sent.external_reference;
    report.submitted_by = user.username;
    report.assigned_to = assignee;
    report.due_date = sent.due_date;
    report.follow_up_required = sent.follow_up_required;
    report.email_recipients = Json(sent.email_recipients);
    report.last_updated = now;
    session.add(report);
    AuditEntry entry = report_audit(report, user, audit_action::kReportCreated);
    // The audit row keeps only the beginning of long comments; the report row holds the full text.
    entry.note = utf8_prefix(report.comments, kCreatedNoteLength);
    audit(session, entry);
    return report;
}

ReportChange update_report(db::Session& session, std::string_view report_id, const ReportEdit& edit,
                           const User& user) {
    // The lock comes before the state is compared, so another update that locks the row cannot
    // change it between the comparison and the write.
    Report report = lock_report(session, report_id, user);
    require_edit(report, user);
    const std::string note = trim(edit.review_note);
    validate_workflow(report, user, edit.status, edit.assigned_to);
    // A full copy, since apply_edit changes `report` in place; without it the history row would
    // show equal from and to values and entered_closed would never be true.
    const Report before = report;

    AuditEntry base = report_audit(report, user, audit_action::kReportUpdated);
    base.note = note;
    FieldChanges changes(session, base);
    apply_edit(changes, report, edit);
    if (changes.changed()) session.update(report);
    // With changed fields the note already went into the base entry given to FieldChanges, so it
    // gets an event of its own only when nothing changed. An edit with neither changes nor a note
    // writes nothing.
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
                             const NewFollowUp& sent, const User& user, const DateTime& now) {
    Report report = lock_report(session, report_id, user);
    require_edit(report, user);
    validate_workflow(report, user, sent.status, sent.assigned_to);
    const Report before = report;
    const std::string note = trim(sent.note);
    const std::string action = trim(sent.action_taken);
    // A workflow key sent as null counts as named, so such a body passes without any text and
    // still gets its history and audit rows.
    if (note.empty() && action.empty() && !sent.names_workflow_key)
        throw invalid(std::string(kEmptyFollowUp));

    if (!action.empty())
        report.actions_taken = append_action(report.actions_taken, action, user.username,
                                             user_display_zone(session, user.username), now);
    // Null and absent keys look alike here, so a follow-up cannot clear the due date with a null,
    // as update_report can.
    if (sent.status) report.status = *sent.status;
    if (sent.assigned_to) report.assigned_to = *sent.assigned_to;
    if (sent.due_date) report.due_date = *sent.due_date;
    if (sent.follow_up_required) report.follow_up_required = *sent.follow_up_required;
    // Covers the five fields this method can alter. A follow-up with only a note leaves the report
    // row unwritten, yet its history row is still added below.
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
    // The line break is added only between two texts: "Called" and "No answer" give two lines,
    // while a note alone starts without a blank one.
    if (!note.empty()) joined += (joined.empty() ? "" : "\n") + note;
    entry.note = utf8_prefix(joined, kFollowUpNoteLength);
    audit(session, entry);
    return {row, {report, entered_closed(before, report)}};
}

}  // namespace teskar::api::reports
