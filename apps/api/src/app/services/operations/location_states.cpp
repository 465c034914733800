/*
 * Works out the tracking state and geofence result of each stored location by joining three tables
 * in memory. Settings, officers and sites are read once up front, so the loop over locations needs
 * no query per row. For each location the officer's row is applied first, then the site is looked
 * up, then state and distance are derived, and last the texts are moved into the result. The
 * result keeps the username order of the query.
 */
#include "app/services/operations/location_states.hpp"

#include <map>
#include <optional>

#include "app/models/gps.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/site.hpp"
#include "app/services/gps/gps_service.hpp"
#include "app/services/operations/picked_rows.hpp"

namespace teskar::api::operations {
namespace {

// The sites by name, the first by id of a name (as a lookup by name finds it).
std::map<std::string, Site> sites_by_name(db::Session& session) {
    // Rows arrive by ascending id and emplace ignores a name already present, so of ids 3 and 7
    // with the same name, 3 stays.
    std::map<std::string, Site> sites;
    for (Site& site :
         PickedRows<Site>(&Site::name, &Site::latitude, &Site::longitude, &Site::geofence_radius_m)
             .order_by(&Site::id)
             .all(session))
        sites.emplace(site.name, std::move(site));
    return sites;
}

// Keyed by username, the value each location is matched on.
std::map<std::string, OfficerStatus> officers_by_name(db::Session& session) {
    std::map<std::string, OfficerStatus> officers;
    for (OfficerStatus& officer :
         PickedRows<OfficerStatus>(&OfficerStatus::username, &OfficerStatus::status,
                                   &OfficerStatus::site)
             .all(session))
        officers.emplace(officer.username, std::move(officer));
    return officers;
}

// Without a site or with a coordinate missing on either side, nothing can be measured and the
// location counts as inside. So does one exactly on the radius: with 200 m, a distance of 200 is
// inside and 201 outside.
bool outside(const GPSLocation& location, const Site* site) {
    if (!site || !site->latitude || !site->longitude || !location.latitude || !location.longitude)
        return false;
    return gps::distance_m(*site->latitude, *site->longitude, *location.latitude,
                           *location.longitude) > site->geofence_radius_m;
}

}  // namespace

std::vector<LocationState> location_states(db::Session& session, DateTime now) {
    const GPSSettings settings = gps::get_settings(session);
    const std::map<std::string, OfficerStatus> officers = officers_by_name(session);
    const std::map<std::string, Site> sites = sites_by_name(session);
    std::vector<LocationState> states;
    for (GPSLocation& location :
         PickedRows<GPSLocation>(
             &GPSLocation::username, &GPSLocation::latitude, &GPSLocation::longitude,
             &GPSLocation::received_at, &GPSLocation::sharing_enabled, &GPSLocation::device_state,
             &GPSLocation::error_message, &GPSLocation::site, &GPSLocation::officer_status)
             .order_by(&GPSLocation::username)
             .all(session)) {
        // The officer's current site and status replace those stored with the location; without an
        // officer row the stored ones stay. This must precede the lookup below, which goes by the
        // replaced site.
        if (const auto officer = officers.find(location.username); officer != officers.end()) {
            location.site = officer->second.site;
            location.officer_status = officer->second.status;
        }
        // Stays null for an empty or unknown site name, which makes outside() answer false.
        const Site* site = nullptr;
        if (!location.site.empty())
            if (const auto found = sites.find(location.site); found != sites.end())
                site = &found->second;
        // Both results are taken while the location is still whole, because the push below moves
        // its strings away.
        std::string state = gps::derived_state(location, settings, now).state;
        const bool is_outside = outside(location, site);
        states.push_back({.username = std::move(location.username),
                          .state = std::move(state),
                          .outside_geofence = is_outside,
                          .error_message = std::move(location.error_message),
                          .received_at = location.received_at,
                          .site = std::move(location.site),
                          .officer_status = std::move(location.officer_status)});
    }
    return states;
}

}  // namespace teskar::api::operations
