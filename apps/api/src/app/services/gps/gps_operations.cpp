/*
 * Carries out the GPS actions that sit above the tracking rules: a caller's own location, position
 * history, the settings and the officer board. Each function works in the session it is handed and
 * leaves the commit to the caller, so a change and its audit entry are stored or dropped together.
 * Refusals are thrown before the first write. Settings are read through get_settings and locations
 * are turned into views by view_location, so the board and the own-location answer follow the same
 * state and geofence rules.
 */
#include "app/services/gps/gps_operations.hpp"

#include <algorithm>

#include "app/db/query.hpp"
#include "app/errors.hpp"
#include "app/schemas/gps_words.hpp"
#include "app/security/roles.hpp"
#include "app/services/audit.hpp"
#include "app/services/gps/gps_settings.hpp"
#include "app/services/gps/location_context.hpp"
#include "app/services/gps/location_history.hpp"
#include "app/services/gps/location_view.hpp"
#include "app/text.hpp"

namespace teskar::api::gps {
namespace {

constexpr double kSecondsPerHour = 3'600.0;
// The width of every user name column; a longer name belongs to no account.
constexpr std::size_t kUsernameMaxChars = 80;

bool is_command(const User& user) { return roles::in_group(user.role, roles::kCommandRoles); }

void audit_gps(db::Session& session, std::string_view entity_type, const std::string& entity_id,
               const std::string& actor, std::string_view action, std::string note = "") {
    audit(session, {std::string(entity_type), entity_id, actor, std::string(action), "", "", "",
                    std::move(note)});
}

}  // namespace

// Goes through ensure_location, so this read may insert the row or rewrite its copied columns and
// therefore needs a write session.
LocationView own_location(db::Session& session, const std::string& username, DateTime now) {
    const GPSSettings settings = get_settings(session);
    TrackedLocation tracked = ensure_location(session, username, now);
    return view_location(std::move(tracked.location), tracked.context, settings, now);
}

db::TableRows<GPSHistory> history_of(db::Session& session, const User& caller,
                                     const std::string& username, std::int64_t hours,
                                     std::int64_t limit, DateTime now) {
    // Decided before the query runs, so a refused caller learns nothing about whether the other
    // user has points.
    if (!is_command(caller) && caller.username != username)
        throw forbidden("GPS history outside user scope");
    // The hours become a double before the multiplication: 24 hours gives -86,400 seconds, added
    // to now.
    const DateTime since = now.plus_seconds(-static_cast<double>(hours) * kSecondsPerHour);
    // The id breaks ties between points received at the same moment, so the limit cuts the list at
    // a repeatable place.
    return session.query<GPSHistory>()
        .where(db::eq(&GPSHistory::username, username))
        .where(db::ge(&GPSHistory::received_at, since))
        .order_by(&GPSHistory::received_at, db::Desc)
        .order_by(&GPSHistory::id, db::Desc)
        .limit(limit)
        .rows();
}

std::int64_t clear_history(db::Session& session, const User& actor, const std::string& username) {
    // Stands before the delete, so a refused name removes nothing and leaves no audit entry. A
    // length of 80 passes, 81 is refused.
    if (utf8_length(username) > kUsernameMaxChars) throw not_found("User not found");
    const std::int64_t removed =
        session.query<GPSHistory>().where(db::eq(&GPSHistory::username, username)).remove_all();
    // Written even when nothing matched; the note then reads "0 point(s) removed".
    audit_gps(session, audit_entity::kGps, username, actor.username,
              audit_action::kGpsHistoryCleared, std::to_string(removed) + " point(s) removed");
    return removed;
}

GPSSettings replace_settings(db::Session& session, const GPSSettingsChange& change,
                             const User& actor, DateTime now) {
    // Equal values are refused too, such as 300 and 300, because get_settings would otherwise
    // repair the critical value on the next read.
    if (change.critical_after_seconds <= change.stale_after_seconds)
        throw bad_request("Critical timeout must be greater than stale timeout");
    const std::string& map_style = change.default_map_style;
    if (std::find(kMapStyles.begin(), kMapStyles.end(), map_style) == kMapStyles.end())
        throw bad_request("Map style must be satellite or street");
    // Starts from the stored row, which get_settings creates in a write session when missing, so
    // the update has a row to change and columns outside the change keep their values.
    GPSSettings settings = get_settings(session);
    settings.enabled = change.enabled;
    settings.update_interval_seconds = change.update_interval_seconds;
    settings.stale_after_seconds = static_cast<int>(change.stale_after_seconds);
    settings.critical_after_seconds = static_cast<int>(change.critical_after_seconds);
    settings.history_retention_days = change.history_retention_days;
    settings.show_accuracy_circles = change.show_accuracy_circles;
    settings.default_map_style = map_style;
    settings.updated_by = actor.username;
    settings.updated_at = now;
    session.update(settings);
    // Uses the settings just changed, so a shorter retention takes effect in the same transaction
    // instead of waiting for a later prune.
    prune_history(session, settings, now);
    audit_gps(session, audit_entity::kGpsSettings, "1", actor.username,
              audit_action::kGpsSettingsUpdated);
    return settings;
}

OfficerBoard officer_board(db::Session& session, const User& caller, DateTime now) {
    auto rows = session.query<OfficerStatus>();
    if (!is_command(caller)) rows.where(db::eq(&OfficerStatus::username, caller.username));
    OfficerBoard board{rows.order_by(&OfficerStatus::username).rows(), {}};
    const GPSSettings settings = get_settings(session);
    // Each pass adds exactly one entry to locations, which keeps index i pointing at the same
    // officer in both lists.
    for (std::size_t i = 0; i < board.rows.size(); ++i) {
        std::optional<GPSLocation> location = session.get<GPSLocation>(board.rows.row(i).username);
        if (!location) {
            // An empty entry holds the place of an officer without a location; skipping it would
            // shift the later locations onto the wrong rows.
            board.locations.emplace_back();
            continue;
        }
        // Refreshes the site, status and dispatch id in the loaded value only; the board does not
        // write them back.
        const LocationContext context = context_for(session, *location);
        board.locations.push_back(view_location(std::move(*location), context, settings, now));
    }
    return board;
}

}  // namespace teskar::api::gps
