#pragma once

#include <array>
#include <string_view>

#include "app/schemas/vocabulary.hpp"

// The status words of SOS emergencies, stored and sent exactly so.
namespace teskar::api::sos {

inline constexpr std::string_view kSosActive = "Active";
inline constexpr std::string_view kSosAcknowledged = "Acknowledged";
inline constexpr std::string_view kSosResolved = "Resolved";
inline constexpr std::string_view kSosCancelled = "Cancelled";
inline constexpr std::array kSosStatuses{kSosActive, kSosAcknowledged, kSosResolved, kSosCancelled};
inline constexpr schemas::Vocabulary kSosStatusWords{"EmergencyStatus", kSosStatuses};

}  // namespace teskar::api::sos
