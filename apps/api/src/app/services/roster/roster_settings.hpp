#pragma once

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/models/settings_tables.hpp"
#include "app/models/user.hpp"

namespace teskar::api::roster {

// Row 1 of `roster_settings`, added with the defaults when missing; a read-only session
// is switched to writes first (get_settings otherwise). Kept by the caller's commit.
RosterSettings stored_settings(db::Session& session, DateTime now);

// The three values a settings editor sets.
struct RosterSettingsChange {
    int early_check_in_minutes = 0;
    int late_grace_minutes = 0;
    int upcoming_confirmation_hours = 0;
};

// Stores the values in row 1 (added when missing) under `actor`, with one "Roster
// settings updated" audit row noting the three stored numbers. Not committed.
RosterSettings update_settings(db::Session& session, const RosterSettingsChange& change,
                               const User& actor, DateTime now);

}  // namespace teskar::api::roster
