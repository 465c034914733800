#pragma once

#include <string>

#include "app/db/session.hpp"
#include "app/models/user.hpp"
#include "app/models/user_preference.hpp"
#include "app/schemas/validation.hpp"

namespace teskar::api {

// Adds the user's preference row with the table's defaults when it is missing.
void ensure_preferences(db::Session& session, const std::string& username);

// The user's preference row; a missing one is created with the defaults and committed
// at once, on reads too (a read session switches to writes for it).
UserPreference own_preferences(db::Session& session, const std::string& username);

// Replaces the four preferences and the user's receive_eos_email with a
// UserPreferenceUpdate body, audited "Preferences updated". Not committed.
UserPreference replace_preferences(db::Session& session, User& user, const schemas::Record& body);

}  // namespace teskar::api
