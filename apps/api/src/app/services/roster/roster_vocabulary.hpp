#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "app/schemas/roster_words.hpp"
#include "app/security/roles.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"

namespace teskar::api::roster {

// Roster writes (create, bulk, copy, command edit, CSV) and the checkout override.
inline constexpr auto& kCommandRoles = roles::kCommandRoles;
// Post changes.
inline constexpr auto& kManageRoles = roles::kManagerRoles;
// Roles that may hold a shift.
inline constexpr auto& kAssignableRoles = roles::kFieldRoles;

// Statuses that occupy the officer (overlap), count for coverage and make a shift
// active now.
inline constexpr std::array kActiveShiftStatuses{kScheduled, kConfirmed, kCheckedIn};
inline constexpr std::array kTerminalShiftStatuses{kCompleted, kCallOff, kNoShow, kCancelled};
// The moves a shift may make; end states make none, and moving to the current status
// is no move at all.
struct ShiftMoves {
    std::string_view from;
    std::span<const std::string_view> to;
};
namespace detail {
inline constexpr std::array kFromScheduled{kConfirmed, kCheckedIn, kCallOff, kNoShow, kCancelled};
inline constexpr std::array kFromConfirmed{kCheckedIn, kCallOff, kNoShow, kCancelled};
inline constexpr std::array kFromCheckedIn{kCompleted, kCallOff};
}  // namespace detail
inline constexpr std::array<ShiftMoves, 3> kShiftMoves{{
    {kScheduled, detail::kFromScheduled},
    {kConfirmed, detail::kFromConfirmed},
    {kCheckedIn, detail::kFromCheckedIn},
}};

constexpr bool shift_move_allowed(std::string_view from, std::string_view to) {
    for (const ShiftMoves& moves : kShiftMoves)
        if (moves.from == from)
            return std::find(moves.to.begin(), moves.to.end(), to) != moves.to.end();
    return false;
}

// Dispatch statuses that block a checkout.
inline constexpr auto& kActiveDispatchStatuses = dispatch::kActiveStatuses;

// Derived roster states, never stored.
inline constexpr std::string_view kLateState = "Late / not checked in";
inline constexpr std::string_view kOnDutyState = "On Duty";

inline constexpr std::string_view kDefaultShiftRole = "Security Officer";
inline constexpr int kDefaultLateGraceMinutes = 10;

// Check-in closes this long after the end; Call-Off, No Show and Cancelled put the
// officer off duty only from the first span before the start to the second after the end.
inline constexpr int kCheckInClosesAfterEndHours = 4;
inline constexpr int kOffDutySyncBeforeStartHours = 2;
inline constexpr int kOffDutySyncAfterEndHours = 1;

}  // namespace teskar::api::roster
