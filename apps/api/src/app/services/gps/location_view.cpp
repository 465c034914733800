/*
 * Turns a location row into what the GPS answers show, and that into JSON. view_location derives
 * the tracking state, site data and distance. The serialize_location overloads feed one another:
 * the one with a session copies the context, the one with a context builds the view, and the one
 * with a view writes the keys. The officer status must already be copied into the row when
 * view_location runs, because the tracking state depends on it.
 */
#include "app/services/gps/location_view.hpp"

#include "app/services/gps/distance.hpp"

namespace teskar::api::gps {
namespace {

// Tests presence, not value: a latitude of 0.0, on the equator, is written as 0.0, and only a
// missing one becomes null.
Json number_or_null(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json time_or_null(const std::optional<DateTime>& value) {
    return value ? Json(to_api_text(*value)) : Json(nullptr);
}

}  // namespace

LocationView view_location(GPSLocation location, const LocationContext& context,
                           const GPSSettings& settings, DateTime now) {
    LocationView view;
    view.tracking = derived_state(location, settings, now);
    if (context.officer) view.post_assignment = context.officer->post_assignment;
    if (const std::optional<Site>& site = context.site) {
        view.site_latitude = site->latitude;
        view.site_longitude = site->longitude;
        // Set for a site without a centre too, so an answer can show a radius while its distance
        // is null.
        view.geofence_radius_m = site->geofence_radius_m;
        // Unless all four coordinates are there, the distance stays empty and `outside_geofence`
        // stays false: an unknown position does not count as outside.
        if (site->latitude && site->longitude && has_fix(location)) {
            view.distance_from_site_m = distance_m(*site->latitude, *site->longitude,
                                                   *location.latitude, *location.longitude);
            // With a radius of 150, a distance of 150.0 is inside and 150.1 is outside.
            view.outside_geofence = *view.distance_from_site_m > site->geofence_radius_m;
        }
    }
    // Moved last, since the state and the distance above still read the row.
    view.location = std::move(location);
    return view;
}

Json serialize_location(const LocationView& view) {
    const GPSLocation& location = view.location;
    Json out = Json::object();
    out["username"] = location.username;
    out["latitude"] = number_or_null(location.latitude);
    out["longitude"] = number_or_null(location.longitude);
    out["accuracy_meters"] = number_or_null(location.accuracy_meters);
    out["altitude_meters"] = number_or_null(location.altitude_meters);
    out["speed_mps"] = number_or_null(location.speed_mps);
    out["heading_degrees"] = number_or_null(location.heading_degrees);
    out["captured_at"] = time_or_null(location.captured_at);
    out["received_at"] = to_api_text(location.received_at);
    out["sharing_enabled"] = location.sharing_enabled;
    out["device_state"] = location.device_state;
    out["state"] = view.tracking.state;
    out["error_message"] = location.error_message;
    out["site"] = location.site;
    out["officer_status"] = location.officer_status;
    out["post_assignment"] = view.post_assignment;
    out["current_dispatch_id"] = location.current_dispatch_id;
    out["source"] = location.source;
    out["age_seconds"] = view.tracking.age_seconds;
    out["distance_from_site_m"] = number_or_null(view.distance_from_site_m);
    out["outside_geofence"] = view.outside_geofence;
    out["site_latitude"] = number_or_null(view.site_latitude);
    out["site_longitude"] = number_or_null(view.site_longitude);
    out["geofence_radius_m"] =
        view.geofence_radius_m ? Json(*view.geofence_radius_m) : Json(nullptr);
    return out;
}

Json serialize_location(const GPSLocation& location, const LocationContext& context,
                        const GPSSettings& settings, DateTime now) {
    // The view takes its location by value, so the caller's row is copied and left unchanged.
    return serialize_location(view_location(location, context, settings, now));
}

Json serialize_location(db::Session& session, GPSLocation& location, const GPSSettings& settings,
                        DateTime now) {
    // Writes the copied fields into the caller's `location`, so it has to run before the row is
    // serialised.
    const LocationContext context = context_for(session, location);
    return serialize_location(location, context, settings, now);
}

}  // namespace teskar::api::gps
