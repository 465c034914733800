#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/models/gps.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/site.hpp"

// What a location copies from its user's status row, and the tracked location row
// of a user. Nothing here commits; the moment `now` is always the caller's.
namespace teskar::api::gps {

// What a location's context lookup found.
struct LocationContext {
    std::optional<OfficerStatus> officer;  // the user's status row
    std::optional<Site> site;              // the site named exactly by the location's site
};

// Copies the site, status and current order of the user's status row into `location`
// (the stored copies stay without a row) and finds the site it names. Changes only the
// value; storing it is the caller's.
LocationContext context_for(db::Session& session, GPSLocation& location);

// Copies the user's status row into `location` (its site, status and current order),
// then finds the site it names with `find_site`.
template <class FindSite>
LocationContext copy_context(GPSLocation& location, std::optional<OfficerStatus> officer,
                             const FindSite& find_site) {
    LocationContext context;
    context.officer = std::move(officer);
    if (context.officer) {
        location.site = context.officer->site;
        location.officer_status = context.officer->status;
        location.current_dispatch_id = context.officer->current_dispatch_id;
    }
    if (!location.site.empty()) context.site = find_site(location.site);
    return context;
}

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

}  // namespace teskar::api::gps
