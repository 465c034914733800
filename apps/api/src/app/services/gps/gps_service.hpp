#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/models/gps.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/settings_tables.hpp"
#include "app/models/site.hpp"
#include "app/schemas/gps_words.hpp"

// Live location tracking: the GPS settings with their repair, the distance and
// geofence test, the tracking state derived from a location, the serialised location
// every GPS answer uses, the history with its retention, and the summary counters.
// Nothing here commits; the moment `now` is always the caller's.
namespace teskar::api::gps {

// Radius of the sphere the distance is measured on.
inline constexpr double kEarthRadiusMeters = 6'371'000.0;
// A repaired critical time-out is three times the stale one, at most this.
inline constexpr int kMaxCriticalAfterSeconds = 7'200;

// Row 1 of gps_settings; created with the defaults when missing, and a critical
// time-out not above the stale one repaired to three times it (at most 7200 s). A write
// session stores both at the caller's commit; a read session only answers them.
GPSSettings get_settings(db::Session& session);

// Metres along the great circle between two points given in degrees. The haversine
// term is held to [0, 1], so rounding never yields NaN.
double distance_m(double latitude1, double longitude1, double latitude2, double longitude2);

// What a location's context lookup found.
struct LocationContext {
    std::optional<OfficerStatus> officer;  // the user's status row
    std::optional<Site> site;              // the site named exactly by the location's site
};

// Copies the site, status and current order of the user's status row into `location`
// (the stored copies stay without a row) and finds the site it names. Changes only the
// value; storing it is the caller's.
LocationContext context_for(db::Session& session, GPSLocation& location);

struct TrackingState {
    std::string state;
    double age_seconds = 0;  // since received_at, never negative
};

// The tracking state at `now`: Off Duty over all, then sharing off, then no fix (both
// passing "Unavailable" and "Permission Denied" through), then Lost and Stale by
// strictly greater ages, else Live.
TrackingState derived_state(const GPSLocation& location, const GPSSettings& settings, DateTime now);

// A location as every GPS answer shows it: the row with its context copied and what
// follows from it at a moment. The geofence test needs the site's centre and a fix,
// and a fix on the radius is inside.
struct LocationView {
    GPSLocation location;
    std::string post_assignment;  // of the status row, else empty
    TrackingState tracking;
    std::optional<double> distance_from_site_m;
    bool outside_geofence = false;
    std::optional<double> site_latitude;
    std::optional<double> site_longitude;
    std::optional<int> geofence_radius_m;  // set when the site was found
};

LocationView view_location(GPSLocation location, const LocationContext& context,
                           const GPSSettings& settings, DateTime now);

// The GPSOut object (its 24 keys in order, date-times in the API form) of a view.
Json serialize_location(const LocationView& view);
// The same of a location whose context was copied.
Json serialize_location(const GPSLocation& location, const LocationContext& context,
                        const GPSSettings& settings, DateTime now);
// The same after copying the context into `location`.
Json serialize_location(db::Session& session, GPSLocation& location, const GPSSettings& settings,
                        DateTime now);

// A location row with the context copied into it, and what the copy found.
struct TrackedLocation {
    GPSLocation location;
    LocationContext context;
};

// The user's location row with the context copied, locked until the transaction ends
// (PostgreSQL). Created when missing (received now, not sharing, "Waiting"; a row
// another session creates meanwhile is read instead); a changed copy is written. Needs
// a write session; stored at the caller's commit.
TrackedLocation ensure_location(db::Session& session, const std::string& username, DateTime now);

// Adds a history point copied from the location; false (and nothing added) without
// both coordinates.
bool append_history(db::Session& session, const GPSLocation& location);

// Deletes, in one statement, every history point received before now minus the
// retention days; answers how many.
std::int64_t prune_history(db::Session& session, const GPSSettings& settings, DateTime now);

// The locations of all users by user name, the settings, status rows and sites read
// once.
std::vector<LocationView> location_views(db::Session& session, DateTime now);
// The same serialised.
Json list_locations(db::Session& session, DateTime now);

// The GPSSummary counters of a list of serialised locations: Off Duty counts only in
// `total` (and, outside a geofence, in `outside_geofence` and `attention`).
Json gps_summary(const Json& locations);

}  // namespace teskar::api::gps
