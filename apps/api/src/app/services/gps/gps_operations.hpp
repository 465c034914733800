#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/db/table_rows.hpp"
#include "app/json.hpp"
#include "app/models/gps.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/settings_tables.hpp"
#include "app/models/user.hpp"
#include "app/services/gps/location_view.hpp"

// What the GPS routes do with the tracking rules besides reports (location_report.hpp):
// reading one's own location, the history with its scope, clearing it, storing the
// settings and the officer board. Nothing here commits.
namespace teskar::api::gps {

// The caller's location, created on first use with the context copied.
LocationView own_location(db::Session& session, const std::string& username, DateTime now);

// The history points of `username` received at or after now minus `hours`, newest
// first, at most `limit`. Refusal: 403 "GPS history outside user scope" for another
// user's history outside the command roles.
db::TableRows<GPSHistory> history_of(db::Session& session, const User& caller,
                                     const std::string& username, std::int64_t hours,
                                     std::int64_t limit, DateTime now);

// Deletes every history point of `username` and audits "GPS history cleared" with
// "{n} point(s) removed"; answers n. A name longer than any account's: 404 "User not
// found".
std::int64_t clear_history(db::Session& session, const User& actor, const std::string& username);

// A GPSSettingsUpdate body: every setting replaced at once.
struct GPSSettingsChange {
    bool enabled = false;
    int update_interval_seconds = 0;
    std::int64_t stale_after_seconds = 0;
    std::int64_t critical_after_seconds = 0;
    int history_retention_days = 0;
    bool show_accuracy_circles = false;
    std::string default_map_style;
};

// Stores the change, prunes by the new retention and audits "GPS settings updated".
// Refusals (nothing written): 400 "Critical timeout must be greater than stale
// timeout", then 400 "Map style must be satellite or street".
GPSSettings replace_settings(db::Session& session, const GPSSettingsChange& change,
                             const User& actor, DateTime now);

// The officer board: status rows by user name, every one for the command roles, else
// the caller's own only; beside each, the officer's location when there is one.
struct OfficerBoard {
    db::TableRows<OfficerStatus> rows;
    std::vector<std::optional<LocationView>> locations;  // one per row
};

OfficerBoard officer_board(db::Session& session, const User& caller, DateTime now);

}  // namespace teskar::api::gps
