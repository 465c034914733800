#pragma once

#include <vector>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/services/gps/location_view.hpp"

// Every user's location at once, and the summary counters of such a list.
namespace teskar::api::gps {

// The locations of all users by user name, the settings, status rows and sites read
// once.
std::vector<LocationView> location_views(db::Session& session, DateTime now);
// The same serialised.
Json list_locations(db::Session& session, DateTime now);

// The GPSSummary counters of a list of serialised locations: Off Duty counts only in
// `total` (and, outside a geofence, in `outside_geofence` and `attention`).
Json gps_summary(const Json& locations);

}  // namespace teskar::api::gps
