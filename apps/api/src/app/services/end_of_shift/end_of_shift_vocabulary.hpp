#pragma once

#include <string_view>

#include "app/schemas/end_of_shift_words.hpp"
#include "app/security/roles.hpp"

// The words and sentences of end-of-shift summaries, stored and sent exactly so.
namespace teskar::api::end_of_shift {

// Writing, reading and e-mailing summaries; reviewing them.
inline constexpr auto& kCommandRoles = roles::kCommandRoles;
inline constexpr auto& kReviewRoles = roles::kManagerRoles;

// Filter words that mean no filter.
inline constexpr std::string_view kAllDispatchers = "All dispatchers";
inline constexpr std::string_view kAllSites = "All sites";

// The e-mail status before any delivery attempt.
inline constexpr std::string_view kEmailNotSent = "Not sent";

// Delivery triggers.
inline constexpr std::string_view kSubmissionTrigger = "End-of-shift submission";
inline constexpr std::string_view kManualTrigger = "Manual end-of-shift delivery";

// The longest window one summary covers.
inline constexpr long long kMaxWindowSeconds = 7 * 24 * 3600;

// Shown for empty texts in documents.
inline constexpr std::string_view kEmptyText = "\u2014";

namespace message {
inline constexpr std::string_view kEndNotAfterStart = "Shift end must occur after shift start.";
inline constexpr std::string_view kWindowTooLong =
    "One end-of-shift record cannot cover more than seven days.";
inline constexpr std::string_view kReportNotFound = "End-of-shift report not found";
inline constexpr std::string_view kOutsideScope = "End-of-shift report outside dispatcher scope";
inline constexpr std::string_view kNoRecipients = "No end-of-shift recipients were configured.";
}  // namespace message

}  // namespace teskar::api::end_of_shift
