/*
 * Makes sure a user's preference row exists and replaces its values. Replacement goes through
 * own_preferences first, so it has a row to update even for a user who had none, then writes the
 * row, one column of the user and an audit entry in the caller's session.
 */
#include "app/services/accounts/preferences.hpp"

#include "app/services/audit.hpp"

namespace teskar::api {

void ensure_preferences(db::Session& session, const std::string& username) {
    if (session.get<UserPreference>(username)) return;
    UserPreference preference;
    preference.username = username;
    session.add(preference);
}

UserPreference own_preferences(db::Session& session, const std::string& username) {
    bool made = false;
    // The lambda runs only when no row was found, so `made` tells a new row from an old one.
    UserPreference row = session.get_or_add<UserPreference>(username, [&] {
        made = true;
        return UserPreference{.username = username};
    });
    // A reader that had to add it keeps it whatever the rest of its work does.
    if (made) session.commit();
    return row;
}

UserPreference replace_preferences(db::Session& session, User& user,
                                   const PreferenceChange& change) {
    // For a user without a row this commits, together with anything written earlier in the
    // session; the changes below wait for the caller's commit.
    UserPreference preference = own_preferences(session, user.username);
    preference.theme = change.theme;
    preference.language = change.language;
    preference.timezone = change.timezone;
    preference.compact_mode = change.compact_mode;
    session.update(preference);
    user.receive_eos_email = change.receive_eos_email;
    session.update_columns(user, &User::receive_eos_email);
    audit(session, {std::string(audit_entity::kPreference), user.username, user.username,
                    std::string(audit_action::kPreferencesUpdated), "", "", "",
                    "theme=" + preference.theme + "; language=" + preference.language +
                        "; timezone=" + preference.timezone});
    return preference;
}

}  // namespace teskar::api
