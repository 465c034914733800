/*
 * Carries out the writes on dispatch orders: creating, editing and acknowledging an escalation,
 * plus the push text for an assignee. A change takes its locks, then validates, then writes the
 * order with its audit entries, and lastly brings the officer rows into line. An edit also
 * refreshes escalations afterwards and reads the order back. The lock order matters, because
 * refreshes and other changes use the same locks.
 */
#include "app/services/dispatch/order_changes.hpp"

#include <algorithm>
#include <set>

#include "app/errors.hpp"
#include "app/json_text.hpp"
#include "app/services/audit.hpp"
#include "app/services/change_audit.hpp"
#include "app/services/dispatch/dispatch_messages.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/dispatch/escalation_refresh.hpp"
#include "app/services/dispatch/escalation_settings.hpp"
#include "app/services/dispatch/officer_sync.hpp"
#include "app/services/dispatch/order_access.hpp"
#include "app/services/identifiers.hpp"
#include "app/services/roster/shift_checks.hpp"
#include "app/text.hpp"

namespace teskar::api::dispatch {
namespace {

// Audit notes keep this many characters of the texts they quote.
constexpr std::size_t kNoteLength = 1000;

// Of the fields an edit can carry, `status` and `response_note` are absent here and so stay open
// to roles outside command.
constexpr std::array<std::string_view, 9> kCommandOnlyFields{"site",
                                                             "title",
                                                             "priority",
                                                             "assigned_to",
                                                             "instructions",
                                                             "location_area",
                                                             "email_recipients",
                                                             "linked_report_id",
                                                             "assignment_override_reason"};

// How "Dispatch order updated" rows write values: texts as they are, address lists
// joined by "; " as in the CSV.
struct DispatchChangeText {
    // Overloads chosen by the field's type; a field of another type needs its own `of` before it
    // can go through `ChangeAudit`.
    static std::string of(const std::string& value) { return value; }
    static std::string of(const Json& list) { return joined_list(list); }
};

// Fills only what dispatch entries have in common; callers add field, values and note where they
// apply.
AuditEntry dispatch_entry(const DispatchOrder& order, const User& actor, std::string_view action) {
    return {.entity_type = std::string(audit_entity::kDispatch),
            .entity_id = order.dispatch_id,
            .actor = actor.username,
            .action = std::string(action)};
}

// The stamp of the first entry into `status`, if it has one.
std::optional<DateTime>* entry_stamp(DispatchOrder& order, std::string_view status) {
    // The pointer leads into `order` itself, so writing through it changes the order, and it must
    // not outlive it. A status without a stamp, such as New, gives null, which the caller has to
    // test.
    if (status == "Acknowledged") return &order.acknowledged_at;
    if (status == "En Route") return &order.en_route_at;
    if (status == "On Scene") return &order.on_scene_at;
    if (status == "Completed") return &order.completed_at;
    if (status == "Cancelled") return &order.cancelled_at;
    return nullptr;
}

// Goes by the names sent, not by the values: naming `site` with its present value is refused as
// well.
void check_officer_fields(const OrderEdit& edit, const User& actor) {
    if (roles::in_group(actor.role, kCommandRoles)) return;
    for (const std::string_view field : kCommandOnlyFields)
        if (std::find(edit.named_fields.begin(), edit.named_fields.end(), field) !=
            edit.named_fields.end())
            throw forbidden(std::string(message::kOfficerFieldsOnly));
}

void check_move(const DispatchOrder& order, const std::string& status) {
    // Sending the current status again is no move, so a form that returns all its fields passes
    // even where the rules list no way from a status to itself.
    if (status == order.status) return;
    const std::vector<std::string> allowed = allowed_next_statuses(order.status);
    if (std::find(allowed.begin(), allowed.end(), status) == allowed.end())
        throw conflict(message::cannot_move(order.status, status, allowed));
}

// PostgreSQL: the officers whose rows a change checks and writes, in name order so that
// two changes never wait on each other's officers (SQLite's write transaction holds
// everything already).
void lock_officers(db::Session& session, std::set<std::string> usernames) {
    // The set provides both the name order and the removal of duplicates: {"baker", "adams"} locks
    // adams, then baker. Empty names stand for no officer and are skipped.
    for (const std::string& username : usernames)
        if (!username.empty()) roster::lock_officer(session, username);
}

}  // namespace

// The checks all come before the first write, so a refused order leaves no entry behind. The sync
// at the end then points the assignee's row at the new order if it is active.
DispatchOrder create_order(db::Session& session, const NewOrder& sent, const User& actor,
                           DateTime now) {
    const std::string priority = sent.priority;
    validate_priority(priority);
    const std::string assignee = sent.assigned_to;
    // Locked before the checks, so that the issues found below still hold when the order is
    // written.
    lock_officers(session, {assignee});
    validate_assignee(session, assignee);
    const std::string linked_report_id = trim(sent.linked_report_id);
    validate_linked_report(session, linked_report_id);
    const std::string reason = trim(sent.assignment_override_reason);
    // The excluded id is empty because the new order has none yet, so there is nothing to set
    // aside.
    const std::vector<std::string> issues =
        require_assignment_override(session, assignee, reason, "", now);

    // `status` and the escalation fields are not named here and start at the model's defaults.
    DispatchOrder order{.dispatch_id = public_id(kDispatchIdPrefix, now),
                        .created_at = now,
                        .priority = priority,
                        .site = sent.site,
                        .location_area = sent.location_area,
                        .title = sent.title,
                        .instructions = sent.instructions,
                        .assigned_to = assignee,
                        .created_by = actor.username,
                        .updated_by = actor.username,
                        .linked_report_id = linked_report_id,
                        .email_recipients = Json(sent.email_recipients),
                        .assignment_override_reason = reason,
                        .last_updated = now};
    AuditEntry created = dispatch_entry(order, actor, audit_action::kDispatchOrderCreated);
    created.note = utf8_prefix(order.instructions, kNoteLength);
    audit(session, created);
    // A reason sent without any issue is still stored on the order, but no approval is recorded,
    // as nothing was overridden.
    if (!issues.empty()) {
        AuditEntry approved =
            dispatch_entry(order, actor, audit_action::kAssignmentOverrideApproved);
        approved.field = "assigned_to";
        approved.new_value = assignee;
        approved.note = message::override_note(reason, issues);
        audit(session, approved);
    }
    // Stored before the sync, so that the officer's row does not point at an order that is not
    // there yet.
    session.add(order);
    sync_officer_from_dispatch(session, order, actor.username, now);
    return order;
}

// Locks and refusals come first, the old assignee is released next, and only then are the order's
// fields changed. Much of the code below depends on `order` still holding the old values up to
// that point.
OrderUpdate update_order(db::Session& session, const std::string& dispatch_id,
                         const OrderEdit& edit, const User& actor, DateTime now) {
    // Before the order is read and before any order write: one change of orders at a
    // time, and never holding an order a refresh waits for.
    get_escalation_settings(session, now);
    lock_escalation_refresh(session);
    // Read only after the lock, so the checks work on values that no other change of orders is
    // about to replace. This also refuses an order outside the actor's scope.
    OrderUpdate result{get_order(session, dispatch_id, actor)};
    DispatchOrder& order = result.order;
    // An edit that names no field writes nothing and skips the officer sync and the refresh; the
    // order is returned as read.
    if (edit.named_fields.empty()) return result;
    check_officer_fields(edit, actor);

    const auto& priority = edit.priority;
    if (priority) validate_priority(*priority);
    // A copy, because trimming must change the value that is both checked and stored while `edit`
    // stays as sent.
    auto linked_report_id = edit.linked_report_id;
    if (linked_report_id) {
        *linked_report_id = trim(*linked_report_id);
        validate_linked_report(session, *linked_report_id);
    }
    const auto& status = edit.status;
    if (status) check_move(order, *status);

    const auto& assignee = edit.assigned_to;
    // Naming the present assignee is not a reassignment, so it skips the assignee and override
    // checks and releases nobody.
    result.reassigned = assignee && *assignee != order.assigned_to;
    // The current assignee is locked even without a reassignment, since the sync below writes that
    // officer's row. Both names go in one call to keep the locks in name order.
    lock_officers(session, {order.assigned_to, result.reassigned ? *assignee : ""});
    if (result.reassigned) {
        validate_assignee(session, *assignee);
        // An absent reason reads as empty, which refuses the reassignment if the new assignee has
        // issues. A reason already stored on the order does not count.
        const std::string reason = trim(edit.assignment_override_reason.value_or(""));
        // The order's own id is set aside so that it cannot count against the officer who is to
        // receive it.
        const std::vector<std::string> issues =
            require_assignment_override(session, *assignee, reason, order.dispatch_id, now);
        if (!issues.empty()) {
            AuditEntry approved =
                dispatch_entry(order, actor, audit_action::kReassignmentOverrideApproved);
            approved.field = "assigned_to";
            approved.old_value = order.assigned_to;
            approved.new_value = *assignee;
            approved.note = message::override_note(reason, issues);
            audit(session, approved);
        }
        // Must run while `order.assigned_to` still names the old officer; the change to
        // `assigned_to` further down replaces it.
        release_old_assignee(session, order.assigned_to, order.dispatch_id, actor.username);
    }

    // Kept because the status is overwritten below, and the move entry, the stamp and `completed`
    // all compare against it.
    const std::string old_status = order.status;
    ChangeAudit<DispatchChangeText> changes(
        session, dispatch_entry(order, actor, audit_action::kDispatchOrderUpdated));
    // An absent value means the field was not sent and keeps what is stored; an empty string is a
    // value and clears the field.
    const auto change_text = [&](std::string_view field, std::string& stored,
                                 const std::optional<std::string>& next) {
        if (next) changes.change(field, stored, *next);
    };
    change_text("status", order.status, status);
    change_text("assigned_to", order.assigned_to, assignee);
    change_text("priority", order.priority, priority);
    change_text("site", order.site, edit.site);
    change_text("location_area", order.location_area, edit.location_area);
    change_text("title", order.title, edit.title);
    change_text("instructions", order.instructions, edit.instructions);
    change_text("response_note", order.response_note, edit.response_note);
    change_text("linked_report_id", order.linked_report_id, linked_report_id);
    if (edit.email_recipients)
        changes.change("email_recipients", order.email_recipients, Json(*edit.email_recipients));
    // Stored as sent: only the override check reads it trimmed.
    change_text("assignment_override_reason", order.assignment_override_reason,
                edit.assignment_override_reason);

    if (order.status != old_status) {
        // Only an empty stamp is filled, so an order that enters a status a second time keeps the
        // time of the first entry.
        if (std::optional<DateTime>* stamp = entry_stamp(order, order.status); stamp && !*stamp)
            *stamp = now;
        AuditEntry moved =
            dispatch_entry(order, actor, audit_action::dispatch_moved_to(order.status));
        moved.field = "status";
        moved.old_value = old_status;
        moved.new_value = order.status;
        // Keeps the end of the note, where creation keeps the start of the instructions: a note of
        // 1300 characters loses its first 300. The response note was already updated above, so a
        // note sent along with the move is the one quoted.
        moved.note = utf8_suffix(order.response_note, kNoteLength);
        audit(session, moved);
    }
    order.updated_by = actor.username;
    session.update(order);  // stamps `last_updated`
    // Runs after the order is stored and with its new assignee. After a reassignment this handles
    // the new officer's row, as the old one was already released.
    sync_officer_from_dispatch(session, order, actor.username, now);
    // Follows the order write, so that levels are worked out from the new status and priority.
    refresh_dispatch_escalations(session, now, actor.username);
    // The refresh may have stored a new level on this very order.
    order = session.get<DispatchOrder>(order.dispatch_id).value();
    // Set for an edit that names at least one field, even if the values sent equal the stored
    // ones.
    result.changed = true;
    // True only for the edit that moves the order into Completed, so sending Completed again does
    // not report a second completion.
    result.completed = order.status == "Completed" && old_status != "Completed";
    return result;
}

// The check reads the stored level, so a refresh is committed first to bring it up to `now`. The
// order is then read under the refresh lock in a write transaction. Levels other than overdue and
// critical are refused with a conflict.
DispatchOrder acknowledge_escalation(db::Session& session, const std::string& dispatch_id,
                                     const std::string& note, const User& actor, DateTime now) {
    refresh_and_commit(session, now);
    session.switch_mode(db::TransactionMode::Write);
    // No refresh may change the level between the check and the commit.
    get_escalation_settings(session, now);
    lock_escalation_refresh(session);
    DispatchOrder order = get_order(session, dispatch_id, actor);
    if (order.escalation_level != kLevelOverdue && order.escalation_level != kLevelCritical)
        throw conflict(std::string(message::kNotAcknowledgeable));
    const std::string trimmed = trim(note);
    order.escalation_acknowledged_at = now;
    order.escalation_acknowledged_by = actor.username;
    order.escalation_acknowledgement_note = trimmed;
    order.updated_by = actor.username;
    // Writes just these four columns, which leaves the level and the rest of the stored order
    // untouched.
    session.update_columns(order, &DispatchOrder::escalation_acknowledged_at,
                           &DispatchOrder::escalation_acknowledged_by,
                           &DispatchOrder::escalation_acknowledgement_note,
                           &DispatchOrder::updated_by);
    AuditEntry acknowledged =
        dispatch_entry(order, actor, audit_action::kDispatchEscalationAcknowledged);
    acknowledged.field = "escalation_level";
    // Old and new are equal because acknowledging does not change the level; the entry records
    // which level was acknowledged.
    acknowledged.old_value = order.escalation_level;
    acknowledged.new_value = order.escalation_level;
    acknowledged.note = trimmed;
    audit(session, acknowledged);
    return order;
}

// Only builds the message; sending it is left to the caller. An Urgent order "Gate check" at
// "North Yard" gives the title "Urgent dispatch assignment" and the body "Gate check · North
// Yard".
PushMessage assignment_push(const DispatchOrder& order, bool reassignment) {
    PushMessage message;
    message.title =
        order.priority + (reassignment ? " dispatch reassignment" : " dispatch assignment");
    message.body = order.title + " \u00B7 " + order.site;
    // The url is a path without a host, so the receiver has to resolve it against its own origin.
    message.data =
        Json{{"url", "/dispatch/" + order.dispatch_id}, {"dispatch_id", order.dispatch_id}};
    return message;
}

}  // namespace teskar::api::dispatch
