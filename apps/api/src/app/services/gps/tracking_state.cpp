/*
 * Derives a location's tracking state from its row, the settings and a moment, without a database
 * session. The tests run in order and the first match decides.
 */
#include "app/services/gps/tracking_state.hpp"

#include <algorithm>
#include <string_view>

#include "app/schemas/gps_words.hpp"
#include "app/text.hpp"

namespace teskar::api::gps {
namespace {

// The device state when it is one that passes through, else `otherwise`.
std::string passed_through(const std::string& raw, std::string_view otherwise) {
    // An exact comparison; derived_state has already trimmed the text.
    if (raw == kUnavailable || raw == kPermissionDenied) return raw;
    return std::string(otherwise);
}

}  // namespace

bool has_fix(const GPSLocation& location) { return location.latitude && location.longitude; }

TrackingState derived_state(const GPSLocation& location, const GPSSettings& settings,
                            DateTime now) {
    // A row received 3 seconds after `now` gets age 0, not -3.
    const double age = std::max(0.0, now.seconds_since(location.received_at));
    const std::string raw = trim(location.device_state);
    // The larger limit is tested first, or Lost would be hidden by Stale. With limits of 60 and
    // 300 seconds, 60 is Live, 61 Stale and 301 Lost.
    std::string state;
    if (location.officer_status == kOffDuty)
        state = kOffDuty;
    else if (!location.sharing_enabled)
        state = passed_through(raw, kNotSharing);
    else if (!has_fix(location))
        state = passed_through(raw, kWaiting);
    else if (age > settings.critical_after_seconds)
        state = kLost;
    else if (age > settings.stale_after_seconds)
        state = kStale;
    else
        state = kLive;
    return {std::move(state), age};
}

}  // namespace teskar::api::gps
