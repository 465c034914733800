/*
 * Brings the stored escalation of active orders in line with the level and reason computed for one
 * moment, writing just the orders that differ. pending_changes works out the differences in
 * memory. refresh_escalations calls it once to learn whether a write is needed and again inside
 * the write transaction, then stores and audits the second result. The other refresh functions
 * wrap that pass: one reduces it to its count, the other also commits and returns the session to
 * reading.
 */
#include "app/services/dispatch/escalation_refresh.hpp"

#include "app/db/condition.hpp"
#include "app/services/dispatch/escalation_settings.hpp"

namespace teskar::api::dispatch {
namespace {

using Settings = DispatchEscalationSettings;

// The levels at which an order carries `escalated_at`; at Watch and None the pass clears it.
bool holds_escalated_at(std::string_view level) {
    return level == kLevelOverdue || level == kLevelCritical;
}

// One order whose stored level or reason is to change.
struct LevelChange {
    DispatchOrder order;  // with the new values set
    std::string old_level;
};

// The changes a pass at `now` makes to the active orders, computed without writing, and
// the next moment a level moves on.
struct PendingChanges {
    std::vector<LevelChange> changes;
    std::optional<DateTime> next_change;
};

PendingChanges pending_changes(db::Session& session, DateTime now) {
    const EscalationRules rules = escalation_rules(get_escalation_settings(session, now));
    const std::vector<std::string> active(kActiveStatuses.begin(), kActiveStatuses.end());
    PendingChanges pending;
    std::vector<LevelChange>& changes = pending.changes;
    for (DispatchOrder& order :
         session.query<DispatchOrder>().where(db::in(&DispatchOrder::status, active)).all()) {
        const EscalationInput input = escalation_input(order);
        // Taken before unchanged orders are skipped, because they too can reach a next level
        // bound; the earliest moment is kept.
        if (const auto next = next_level_change(input, rules, now))
            if (!pending.next_change || *next < *pending.next_change) pending.next_change = next;
        const EscalationReading state = read_escalation(input, rules, now);
        // An empty stored level counts as None, so an order with neither level nor reason stored
        // is left alone when the computed level is None without a reason.
        const std::string old_level =
            order.escalation_level.empty() ? std::string(kLevelNone) : order.escalation_level;
        if (state.level == old_level && state.reason == order.escalation_reason) continue;

        // Compared before the stored reason is overwritten below. Watch to Overdue stamps `now`,
        // Overdue to Critical for the same reason keeps the earlier stamp, and Overdue to Overdue
        // for a new reason stamps again.
        const bool reason_changed = state.reason != order.escalation_reason;
        if (!holds_escalated_at(state.level))
            order.escalated_at.reset();
        else if (!holds_escalated_at(old_level) || reason_changed)
            order.escalated_at = now;
        order.escalation_level = std::string(state.level);
        order.escalation_reason = std::string(state.reason);
        // An acknowledgement holds for the level and reason it was given for, so a change of
        // either drops it.
        order.escalation_acknowledged_at.reset();
        order.escalation_acknowledged_by.clear();
        order.escalation_acknowledgement_note.clear();
        // `input` holds views, not texts of its own, so the order is moved away only after its
        // last use.
        changes.push_back({std::move(order), old_level});
    }
    return pending;
}

}  // namespace

void lock_escalation_refresh(db::Session& session) {
    session.query<Settings>()
        .where(db::eq(&Settings::id, kEscalationSettingsId))
        .for_update()
        .first();
}

int refresh_dispatch_escalations(db::Session& session, DateTime now, std::string_view actor) {
    return refresh_escalations(session, now, actor).changed;
}

RefreshPass refresh_escalations(db::Session& session, DateTime now, std::string_view actor) {
    PendingChanges pending = pending_changes(session, now);
    if (pending.changes.empty()) return {0, pending.next_change};
    // Readers decide without the write lock; the write decides again from what the
    // latest commits left (PostgreSQL: after any other writing pass).
    session.switch_mode(db::TransactionMode::Write);
    if (session.dialect() == db::Dialect::Postgresql) lock_escalation_refresh(session);
    // Replaces the first result entirely: if another pass has stored the same changes meanwhile,
    // the list is now empty, no audit row is added and the count is 0.
    pending = pending_changes(session, now);
    for (LevelChange& change : pending.changes) {
        DispatchOrder& order = change.order;
        session.update_columns(order, &DispatchOrder::escalation_level,
                               &DispatchOrder::escalation_reason, &DispatchOrder::escalated_at,
                               &DispatchOrder::escalation_acknowledged_at,
                               &DispatchOrder::escalation_acknowledged_by,
                               &DispatchOrder::escalation_acknowledgement_note);
        audit(session, {.entity_type = std::string(audit_entity::kDispatch),
                        .entity_id = order.dispatch_id,
                        .actor = std::string(actor),
                        .action = std::string(audit_action::kDispatchEscalationChanged),
                        .field = "escalation_level",
                        .old_value = change.old_level,
                        .new_value = order.escalation_level,
                        .note = order.escalation_reason});
    }
    return {static_cast<int>(pending.changes.size()), pending.next_change};
}

void refresh_and_commit(db::Session& session, DateTime now) {
    refresh_dispatch_escalations(session, now, kSystemTimerActor);
    // Also keeps a settings row that the pass added or repaired, even when no order changed.
    session.commit();
    session.switch_mode(db::TransactionMode::Read);
}

}  // namespace teskar::api::dispatch
