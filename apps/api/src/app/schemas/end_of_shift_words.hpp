#pragma once

#include <array>
#include <string_view>

#include "app/schemas/vocabulary.hpp"

// The status words of end-of-shift summaries, stored and sent exactly so.
namespace teskar::api::end_of_shift {

// Report statuses; a review may set any of them.
inline constexpr std::string_view kSubmitted = "Submitted";
inline constexpr std::string_view kReviewed = "Reviewed";
inline constexpr std::string_view kReturned = "Returned";
inline constexpr std::array kReportStatuses{kSubmitted, kReviewed, kReturned};
inline constexpr schemas::Vocabulary kReportStatusWords{"EndOfShiftStatus", kReportStatuses};

}  // namespace teskar::api::end_of_shift
