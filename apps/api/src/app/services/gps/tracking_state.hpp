#pragma once

#include <string>

#include "app/datetime.hpp"
#include "app/models/gps.hpp"
#include "app/models/settings_tables.hpp"

// The tracking state a location is in at a moment.
namespace teskar::api::gps {

// Whether the location has both coordinates.
bool has_fix(const GPSLocation& location);

struct TrackingState {
    std::string state;
    double age_seconds = 0;  // since received_at, never negative
};

// The tracking state at `now`: Off Duty over all, then sharing off, then no fix (both
// passing "Unavailable" and "Permission Denied" through), then Lost and Stale by
// strictly greater ages, else Live.
TrackingState derived_state(const GPSLocation& location, const GPSSettings& settings, DateTime now);

}  // namespace teskar::api::gps
