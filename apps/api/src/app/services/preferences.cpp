/*
 * Reads a user's preference row and creates it on first use.
 */
#include "app/services/preferences.hpp"

namespace teskar::api {

void ensure_preferences(db::Session& session, const std::string& username) {
    if (session.get<UserPreference>(username)) return;
    UserPreference preference;
    preference.username = username;
    session.add(preference);
}

UserPreference own_preferences(db::Session& session, const std::string& username) {
    // A missing row makes this function commit, or roll back after a conflict, whatever else is
    // pending in the session.
    if (auto row = session.get<UserPreference>(username)) return *row;
    try {
        ensure_preferences(session, username);
        session.commit();
    } catch (const db::IntegrityError&) {
        // A parallel request of the same user created it first.
        session.rollback();
    }
    // Reads again in both cases: the row is either the one just committed or the parallel
    // request's.
    if (auto row = session.get<UserPreference>(username)) return *row;
    throw db::DatabaseError("The preference row of " + username + " could not be created");
}

}  // namespace teskar::api
