#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/models/gps.hpp"
#include "app/models/settings_tables.hpp"
#include "app/models/user.hpp"
#include "app/schemas/validation.hpp"

// What the GPS routes do with the tracking rules besides reports (location_report.hpp):
// reading one's own location, the history with its scope, clearing it, storing the
// settings and the officer board. Nothing here commits.
namespace teskar::api::gps {

// The caller's location, created on first use with the context copied.
Json own_location(db::Session& session, const std::string& username, DateTime now);

// The history points of `username` received at or after now minus `hours`, newest
// first, at most `limit`. Refusal: 403 "GPS history outside user scope" for another
// user's history outside the command roles.
std::vector<GPSHistory> history_of(db::Session& session, const User& caller,
                                   const std::string& username, std::int64_t hours,
                                   std::int64_t limit, DateTime now);

// Deletes every history point of `username` and audits "GPS history cleared" with
// "{n} point(s) removed"; answers n. A name longer than any account's: 404 "User not
// found".
std::int64_t clear_history(db::Session& session, const User& actor, const std::string& username);

// Stores a GPSSettingsUpdate body, prunes by the new retention and audits "GPS settings
// updated". Refusals (nothing written): 400 "Critical timeout must be greater than
// stale timeout", then 400 "Map style must be satellite or street".
GPSSettings replace_settings(db::Session& session, const schemas::Record& update, const User& actor,
                             DateTime now);

// OfficerBoardOut sources by user name: every status row for the command roles, else
// the caller's own row only; `gps` the serialised location or null.
Json officer_board(db::Session& session, const User& caller, DateTime now);

}  // namespace teskar::api::gps
