#pragma once

#include <cstdint>
#include <string>

#include "app/datetime.hpp"
#include "app/db/table.hpp"

namespace teskar::api {

// Table `user_preferences`. At most one row per user: display preferences.
struct UserPreference {
    std::string username{};
    std::string theme = "night";
    std::string language = "en";
    std::string timezone = "America/New_York";
    bool compact_mode = false;
    DateTime updated_at{};

    static const db::Table<UserPreference>& table();
};

}  // namespace teskar::api
