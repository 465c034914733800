#pragma once

#include <array>
#include <string_view>

#include "app/schemas/vocabulary.hpp"

// The words of officers' tracking states and of the map styles, stored and sent exactly
// so.
namespace teskar::api::gps {

// Tracking states; of the device states a client reports only kUnavailable and
// kPermissionDenied pass through.
inline constexpr std::string_view kLive = "Live";
inline constexpr std::string_view kStale = "Stale";
inline constexpr std::string_view kLost = "Lost";
inline constexpr std::string_view kWaiting = "Waiting";
inline constexpr std::string_view kNotSharing = "Not Sharing";
inline constexpr std::string_view kUnavailable = "Unavailable";
inline constexpr std::string_view kPermissionDenied = "Permission Denied";
inline constexpr std::string_view kOffDuty = "Off Duty";
inline constexpr std::array kTrackingStates{
    kLive, kStale, kLost, kWaiting, kNotSharing, kUnavailable, kPermissionDenied, kOffDuty};
inline constexpr schemas::Vocabulary kTrackingStateWords{"GPSState", kTrackingStates};

// The map styles the settings may choose.
inline constexpr std::array<std::string_view, 2> kMapStyles{"satellite", "street"};
inline constexpr schemas::Vocabulary kMapStyleWords{"MapStyle", kMapStyles};

}  // namespace teskar::api::gps
