#pragma once

#include <array>
#include <string_view>

#include "app/schemas/vocabulary.hpp"

// The role words of users, in the order the API lists them.
namespace teskar::api::roles {

// The seven role words of users.role, compared exactly.
inline constexpr std::string_view kSuperAdmin = "super-admin";
inline constexpr std::string_view kAdmin = "admin";
inline constexpr std::string_view kManager = "manager";
inline constexpr std::string_view kSupervisor = "supervisor";
inline constexpr std::string_view kDispatcher = "dispatcher";
inline constexpr std::string_view kStaff = "staff";
inline constexpr std::string_view kClient = "client";

inline constexpr std::array kAllRoles{kSuperAdmin, kAdmin, kManager, kSupervisor,
                                      kDispatcher, kStaff, kClient};
inline constexpr schemas::Vocabulary kRoleWords{"Role", kAllRoles};

}  // namespace teskar::api::roles
