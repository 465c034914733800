/*
 * Reads, repairs and changes the single settings row that escalation is computed from. Reads go
 * through get_escalation_settings, which adds the row when it is missing and writes it back only
 * if repaired had to alter a value. An update starts from that repaired row, stores the new
 * values, audits them and then refreshes the active orders, all in the session's transaction,
 * which the caller commits.
 */
#include "app/services/dispatch/escalation_settings.hpp"

#include <algorithm>

#include "app/python_literal.hpp"
#include "app/services/audit.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/dispatch/escalation_refresh.hpp"
#include "app/text.hpp"

namespace teskar::api::dispatch {
namespace {

using Settings = DispatchEscalationSettings;

// Equal values with objects compared by their keys, not their order (PostgreSQL may
// hand a stored object back in another order).
bool same_value(const Json& a, const Json& b) {
    // Equal sizes plus each key of `a` found in `b` with an equal value prove the objects equal,
    // so the keys of `b` need no second loop.
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) return false;
        for (const auto& [key, value] : a.items()) {
            const auto other = b.find(key);
            if (other == b.end() || !same_value(value, *other)) return false;
        }
        return true;
    }
    // Arrays keep their order, but are walked element by element because an object inside one may
    // have its keys in another order.
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!same_value(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

// The stored row with its thresholds normalised and its bounds kept.
Settings repaired(const Settings& stored) {
    Settings row = stored;
    row.thresholds = normalized_thresholds(stored.thresholds);
    // Zero is replaced before the clamp, which would let it through: 0 becomes 80, 120 becomes 99
    // and 50 stays.
    row.watch_percent =
        std::clamp(stored.watch_percent == 0 ? kDefaultWatchPercent : stored.watch_percent, 0,
                   kMaximumWatchPercent);
    // The same order applies here: 0 becomes 2.0 rather than the minimum, while 0.5 is raised to
    // 1.1.
    row.critical_multiplier = std::max(
        stored.critical_multiplier == 0 ? kDefaultCriticalMultiplier : stored.critical_multiplier,
        kMinimumCriticalMultiplier);
    return row;
}

// Whether the values a repair changes are equal.
bool same_settings(const Settings& a, const Settings& b) {
    // Leaves out `enabled` and the update stamps, which repaired copies unchanged.
    return same_value(a.thresholds, b.thresholds) && a.watch_percent == b.watch_percent &&
           a.critical_multiplier == b.critical_multiplier;
}

// Fields not named here keep the defaults of the struct itself.
Settings default_settings(DateTime now) {
    return {.id = kEscalationSettingsId,
            .thresholds = default_thresholds(),
            .updated_at = now,
            .updated_by = "System"};
}

}  // namespace

DispatchEscalationSettings get_escalation_settings(db::Session& session, DateTime now) {
    const Settings stored = session.get_or_add<Settings>(kEscalationSettingsId,
                                                         [now] { return default_settings(now); });
    Settings row = repaired(stored);
    // The usual path ends here without asking for the write transaction.
    if (same_settings(row, stored)) return row;
    // Decided again inside the write transaction, which may see another session's repair.
    session.switch_mode(db::TransactionMode::Write);
    // The row is certain to be expected here, since get_or_add has just read or added it; value()
    // throws if it is gone.
    const Settings current = session.get<Settings>(kEscalationSettingsId).value();
    row = repaired(current);
    // Skipped when another session has already stored the same repair. Otherwise only the three
    // repaired columns are named, so `updated_by` still shows who last edited the settings.
    if (!same_settings(row, current))
        session.update_columns(row, &Settings::thresholds, &Settings::watch_percent,
                               &Settings::critical_multiplier);
    return row;
}

EscalationRules stored_settings_rules(const DispatchEscalationSettings& stored) {
    // Works on a copy and needs no session, so a row that was read elsewhere gives the same rules
    // without its repair being stored.
    return escalation_rules(repaired(stored));
}

std::string escalation_settings_text(bool enabled, int watch_percent, double critical_multiplier,
                                     const Json& thresholds) {
    Json values = Json::object();
    values["enabled"] = enabled;
    values["watch_percent"] = watch_percent;
    values["critical_multiplier"] = critical_multiplier;
    values["thresholds"] = thresholds;
    return python_literal(values);
}

DispatchEscalationSettings update_escalation_settings(db::Session& session,
                                                      const EscalationSettingsChange& change,
                                                      std::string_view actor, DateTime now) {
    Settings row = get_escalation_settings(session, now);
    // Taken before the fields are overwritten, and from the repaired row: a stored watch share of
    // 0 appears as 80 in the audit's old value.
    const std::string before = escalation_settings_text(row.enabled, row.watch_percent,
                                                        row.critical_multiplier, row.thresholds);
    row.enabled = change.enabled;
    row.watch_percent = change.watch_percent;
    row.critical_multiplier = change.critical_multiplier;
    row.thresholds = normalized_thresholds(change.thresholds);
    row.updated_by = std::string(actor);
    session.update(row);  // stamps `updated_at`
    audit(session,
          {.entity_type = std::string(audit_entity::kDispatchSettings),
           .entity_id = std::to_string(kEscalationSettingsId),
           .actor = std::string(actor),
           .action = std::string(audit_action::kEscalationSettingsUpdated),
           .old_value = before,
           .new_value = escalation_settings_text(change.enabled, change.watch_percent,
                                                 change.critical_multiplier, change.thresholds)});
    // Runs after the row is updated, because the pass reads its rules from the session and would
    // otherwise compute levels from the previous settings.
    refresh_dispatch_escalations(session, now, actor);
    // The refresh read the row again and stored its repairs (a watch share of 0 is 80).
    return get_escalation_settings(session, now);
}

}  // namespace teskar::api::dispatch
