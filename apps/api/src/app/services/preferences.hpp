#pragma once

#include <string>

#include "app/db/session.hpp"
#include "app/models/user_preference.hpp"

namespace teskar::api {

// Adds the user's preference row with the table's defaults when it is missing.
void ensure_preferences(db::Session& session, const std::string& username);

// The user's preference row; a missing one is created with the defaults and committed
// at once, on reads too.
UserPreference own_preferences(db::Session& session, const std::string& username);

}  // namespace teskar::api
