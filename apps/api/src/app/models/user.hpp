#pragma once

#include <cstdint>
#include <string>

#include "app/datetime.hpp"
#include "app/db/table.hpp"

namespace teskar::api {

// Table `users`. One row per account; users are deactivated, never deleted.
struct User {
    std::int64_t id = 0;
    std::string username{};
    std::string email = "";
    std::string password_hash{};
    std::string role{};
    bool active = true;
    bool must_reset_password = false;
    bool receive_eos_email = false;
    DateTime created_at{};

    static const db::Table<User>& table();
};

}  // namespace teskar::api
