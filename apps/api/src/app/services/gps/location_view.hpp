#pragma once

#include <optional>
#include <string>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/models/gps.hpp"
#include "app/models/settings_tables.hpp"
#include "app/services/gps/location_context.hpp"
#include "app/services/gps/tracking_state.hpp"

// A location as every GPS answer shows it, and its serialised form.
namespace teskar::api::gps {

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

}  // namespace teskar::api::gps
