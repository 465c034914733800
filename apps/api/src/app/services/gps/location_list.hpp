#pragma once

#include <cstdint>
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

// The GPSSummary counters of a list of locations: Off Duty counts only in `total` (and,
// outside a geofence, in `outside_geofence` and `attention`).
struct GPSSummary {
    std::int64_t total = 0;
    std::int64_t live = 0;
    std::int64_t stale = 0;
    std::int64_t lost = 0;
    std::int64_t not_sharing = 0;  // no fix: Waiting, Unavailable, Not Sharing, Permission Denied
    std::int64_t outside_geofence = 0;
    std::int64_t attention = 0;  // Lost, Stale, without a fix or outside a geofence
};

GPSSummary gps_summary(const std::vector<LocationView>& locations);
// The GPSSummary object, its keys in the order above.
Json summary_json(const GPSSummary& summary);

}  // namespace teskar::api::gps
