#pragma once

#include <string>

#include "app/db/session.hpp"
#include "app/models/user.hpp"
#include "app/models/user_preference.hpp"

namespace teskar::api {

// Adds the user's preference row with the table's defaults when it is missing.
void ensure_preferences(db::Session& session, const std::string& username);

// The user's preference row; a missing one is created with the defaults and committed
// at once, on reads too (a read session switches to writes for it).
UserPreference own_preferences(db::Session& session, const std::string& username);

// What a UserPreferenceUpdate body describes.
struct PreferenceChange {
    std::string theme;
    std::string language;
    std::string timezone;
    bool compact_mode = false;
    bool receive_eos_email = false;
};

// Replaces the four preferences and the user's receive_eos_email, audited "Preferences
// updated". Not committed.
UserPreference replace_preferences(db::Session& session, User& user,
                                   const PreferenceChange& change);

}  // namespace teskar::api
