#pragma once

#include <string_view>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/models/settings_tables.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"

namespace teskar::api::dispatch {

// The settings row every rule reads: the one with this id.
inline constexpr std::int64_t kEscalationSettingsId = 1;

// Row 1 of `dispatch_escalation_settings`, added with the default thresholds when
// missing (a row another session adds meanwhile is read instead), and repaired: the
// thresholds normalised, a `watch_percent` of 0 read as 80 and clamped to 0..99, a
// `critical_multiplier` of 0 read as 2.0 and raised to at least 1.1. A new or repaired
// row is written into the session and kept by the caller's commit; a sound row is
// only read.
DispatchEscalationSettings get_escalation_settings(db::Session& session, DateTime now);

// The escalation rules of a stored row 1 with get_escalation_settings's repairs.
EscalationRules stored_settings_rules(const DispatchEscalationSettings& stored);

// What a settings editor stores, within the bounds of DispatchEscalationSettingsUpdate
// (watch 0..99, multiplier 1.1..10, thresholds an object of objects of whole numbers).
struct EscalationSettingsChange {
    bool enabled = true;
    int watch_percent = 80;
    double critical_multiplier = 2.0;
    Json thresholds = Json::object();  // as sent, before normalising
};

// Stores the change (thresholds normalised) on row 1 under `actor`, audits "Escalation
// settings updated" with the previous and the sent values, and refreshes every active
// order's level under `actor`. Answers the row as stored afterwards (a `watch_percent`
// of 0 reads as 80). The caller commits.
DispatchEscalationSettings update_escalation_settings(db::Session& session,
                                                      const EscalationSettingsChange& change,
                                                      std::string_view actor, DateTime now);

// "{'enabled': True, 'watch_percent': 80, 'critical_multiplier': 2.0, 'thresholds':
// {'Routine': {'acknowledge': 10, …}, …}}": the four values as the audit trail shows
// them, the thresholds in the order given.
std::string escalation_settings_text(bool enabled, int watch_percent, double critical_multiplier,
                                     const Json& thresholds);

}  // namespace teskar::api::dispatch
