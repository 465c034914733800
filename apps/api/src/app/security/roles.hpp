#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "app/schemas/role_words.hpp"

namespace teskar::api::roles {

using RoleGroup = std::span<const std::string_view>;

// Route families name these groups; the members are what counts.
// Roster, dispatch and SOS command work, end-of-shift routes, the GPS overview,
// report assignment and the user list.
inline constexpr std::array kCommandRoles{kSuperAdmin, kAdmin, kManager, kSupervisor, kDispatcher};
// Managing posts, reviewing end-of-shift reports, removing evidence.
inline constexpr std::array kManagerRoles{kSuperAdmin, kAdmin, kManager, kSupervisor};
// Escalation, GPS, roster and e-mail settings; sites; categories; system health and backups.
inline constexpr std::array kSettingsEditors{kSuperAdmin, kAdmin, kManager};
// Creating and changing users, password resets.
inline constexpr std::array kUserAdministrators{kSuperAdmin, kAdmin};
// May be assigned dispatch orders and shifts; get an officer status and a GPS row.
inline constexpr std::array kFieldRoles{kStaff, kManager, kSupervisor};
// Changing reports, adding follow-ups, uploading evidence: everyone but clients.
inline constexpr std::array kReportEditors{kSuperAdmin, kAdmin,      kManager,
                                           kSupervisor, kDispatcher, kStaff};
// Closing a report.
inline constexpr std::array kReportClosers{kSuperAdmin, kAdmin, kManager, kSupervisor, kStaff};

// True when `role` is one of the group's words exactly.
constexpr bool in_group(std::string_view role, RoleGroup group) {
    return std::find(group.begin(), group.end(), role) != group.end();
}

}  // namespace teskar::api::roles
