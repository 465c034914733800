#pragma once

#include <array>
#include <string_view>

#include "app/schemas/vocabulary.hpp"

// The words of dispatch orders' status, priority and escalation level, stored and sent
// exactly so.
namespace teskar::api::dispatch {

// Every status, in the order of the flow.
inline constexpr std::array<std::string_view, 6> kStatuses{"New",      "Acknowledged", "En Route",
                                                           "On Scene", "Completed",    "Cancelled"};
// The only accepted priorities; their order is the threshold table's.
inline constexpr std::array<std::string_view, 4> kPriorities{"Routine", "Priority", "Urgent",
                                                             "Emergency"};
// "None" is a stored word, not a null.
inline constexpr std::array<std::string_view, 4> kEscalationLevels{"None", "Watch", "Overdue",
                                                                   "Critical"};

inline constexpr schemas::Vocabulary kStatusWords{"DispatchStatus", kStatuses};
inline constexpr schemas::Vocabulary kPriorityWords{"DispatchPriority", kPriorities};
inline constexpr schemas::Vocabulary kEscalationLevelWords{"EscalationLevel", kEscalationLevels};

}  // namespace teskar::api::dispatch
