#pragma once

#include <array>
#include <string_view>

#include "app/schemas/vocabulary.hpp"

// The status words of roster shifts.
namespace teskar::api::roster {

// The shift status words, stored and sent exactly so.
inline constexpr std::string_view kScheduled = "Scheduled";
inline constexpr std::string_view kConfirmed = "Confirmed";
inline constexpr std::string_view kCheckedIn = "Checked In";
inline constexpr std::string_view kCompleted = "Completed";
inline constexpr std::string_view kCallOff = "Call-Off";
inline constexpr std::string_view kNoShow = "No Show";
inline constexpr std::string_view kCancelled = "Cancelled";

inline constexpr std::array kAllShiftStatuses{kScheduled, kConfirmed, kCheckedIn, kCompleted,
                                              kCallOff,   kNoShow,    kCancelled};
inline constexpr schemas::Vocabulary kShiftStatusWords{"ShiftStatus", kAllShiftStatuses};

}  // namespace teskar::api::roster
