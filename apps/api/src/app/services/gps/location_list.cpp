/*
 * Builds the view of every stored location in one pass, turns such a list into JSON and counts it
 * by tracking state. location_views loads the status rows and sites into maps first and then runs
 * copy_context and view_location on each location, so the number of queries does not grow with the
 * number of locations. gps_summary works on finished views and needs no session.
 */
#include "app/services/gps/location_list.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "app/db/query.hpp"
#include "app/schemas/gps_words.hpp"
#include "app/services/gps/gps_settings.hpp"

namespace teskar::api::gps {
namespace {

// Returns a copy, so the map entry stays intact for the next location that names the same site.
template <class Row>
std::optional<Row> found(const std::map<std::string, Row>& rows, const std::string& key) {
    const auto it = rows.find(key);
    if (it == rows.end()) return std::nullopt;
    return it->second;
}

}  // namespace

std::vector<LocationView> location_views(db::Session& session, DateTime now) {
    const GPSSettings settings = get_settings(session);
    // Status rows and sites read once, not once per location: the inbox and the board
    // list every location on each call.
    std::map<std::string, OfficerStatus> officers;
    for (OfficerStatus& officer : session.query<OfficerStatus>().all())
        officers.emplace(officer.username, std::move(officer));
    std::map<std::string, Site> sites;
    for (Site& site : session.query<Site>().order_by(&Site::id).all())
        sites.emplace(site.name, std::move(site));  // the first of a name, as a lookup finds
    std::vector<LocationView> views;
    for (GPSLocation& location :
         session.query<GPSLocation>().order_by(&GPSLocation::username).all()) {
        // Changes only the loaded value; the copied site, status and order are not written back.
        // It has to come before view_location, which derives the state from the copied status.
        const LocationContext context =
            copy_context(location, found(officers, location.username),
                         [&](const std::string& name) { return found(sites, name); });
        views.push_back(view_location(std::move(location), context, settings, now));
    }
    return views;
}

Json list_locations(db::Session& session, DateTime now) {
    Json locations = Json::array();
    for (const LocationView& view : location_views(session, now))
        locations.push_back(serialize_location(view));
    return locations;
}

GPSSummary gps_summary(const std::vector<LocationView>& locations) {
    GPSSummary summary{.total = static_cast<std::int64_t>(locations.size())};
    for (const LocationView& location : locations) {
        const std::string& state = location.tracking.state;
        const bool is_outside = location.outside_geofence;
        // Judged by the state, not by the coordinates: a location with sharing off counts here
        // even when its row still has both.
        const bool without_fix = state == kWaiting || state == kUnavailable ||
                                 state == kNotSharing || state == kPermissionDenied;
        summary.live += state == kLive;
        summary.stale += state == kStale;
        summary.lost += state == kLost;
        summary.not_sharing += without_fix;
        summary.outside_geofence += is_outside;
        // Joined with ||, so a location adds at most one: a Stale one outside its geofence adds 1
        // to `stale`, 1 to `outside_geofence` and 1, not 2, to `attention`.
        summary.attention += state == kLost || state == kStale || without_fix || is_outside;
    }
    return summary;
}

Json summary_json(const GPSSummary& summary) {
    Json out = Json::object();
    out["total"] = summary.total;
    out["live"] = summary.live;
    out["stale"] = summary.stale;
    out["lost"] = summary.lost;
    out["not_sharing"] = summary.not_sharing;
    out["outside_geofence"] = summary.outside_geofence;
    out["attention"] = summary.attention;
    return out;
}

}  // namespace teskar::api::gps
