#pragma once

#include <array>
#include <string>

// The sample installation's accounts, as a seeded start or TestApp::seed() leaves them.
namespace teskar::test {

// The password every sample account gets on a seeded first start.
inline constexpr const char* kSamplePassword = "night-shift-password";

// The seven sample accounts of a seeded start (super-admin, admin, manager, supervisor,
// dispatcher, client, staff), in the order they are created.
inline constexpr std::array<const char*, 7> kSampleAccounts{
    "admin", "user1", "manager", "supervisor", "dispatcher", "client", "staff"};

// The role of sample account `account`; the other accounts are named after their role.
inline std::string sample_role(const std::string& account) {
    if (account == "admin") return "super-admin";
    if (account == "user1") return "admin";
    return account;
}

}  // namespace teskar::test
