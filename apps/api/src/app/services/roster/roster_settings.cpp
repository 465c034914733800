/*
 * Reads and rewrites the one row of roster settings. An update starts from that read, so the row
 * exists before it is changed and audited.
 */
#include "app/services/roster/roster_settings.hpp"

#include "app/python_literal.hpp"
#include "app/services/audit.hpp"
#include "app/services/roster/shift_checks.hpp"

namespace teskar::api::roster {

RosterSettings stored_settings(db::Session& session, DateTime now) {
    // The callback supplies the defaults for a missing row, stamped with the caller's `now`.
    return session.get_or_add<RosterSettings>(kSettingsId, [now] { return default_settings(now); });
}

RosterSettings update_settings(db::Session& session, const RosterSettingsChange& change,
                               const User& actor, DateTime now) {
    // The three numbers are replaced together, so a caller changing one must send the current
    // values of the others.
    RosterSettings row = get_settings(session, now);
    row.early_check_in_minutes = change.early_check_in_minutes;
    row.late_grace_minutes = change.late_grace_minutes;
    row.upcoming_confirmation_hours = change.upcoming_confirmation_hours;
    row.updated_at = now;
    row.updated_by = actor.username;
    session.update(row);
    // Taken from the row after the change: the note holds the new numbers, and the old ones are
    // not recorded here.
    const Json stored{{"early_check_in_minutes", row.early_check_in_minutes},
                      {"late_grace_minutes", row.late_grace_minutes},
                      {"upcoming_confirmation_hours", row.upcoming_confirmation_hours}};
    audit(session, {.entity_type = std::string(audit_entity::kRosterSettings),
                    .entity_id = std::to_string(row.id),
                    .actor = actor.username,
                    .action = std::string(audit_action::kRosterSettingsUpdated),
                    .note = python_literal(stored)});
    return row;
}

}  // namespace teskar::api::roster
