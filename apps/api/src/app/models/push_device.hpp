#pragma once

#include <cstdint>
#include <string>

#include "app/datetime.hpp"
#include "app/db/table.hpp"

namespace teskar::api {

// Table `push_devices`. A mobile device registered for push notifications.
struct PushDevice {
    std::int64_t id = 0;
    std::string username{};
    std::string expo_push_token{};
    std::string platform = "ios";
    std::string device_name = "iPhone";
    std::string app_version = "";
    bool active = true;
    DateTime created_at{};
    DateTime last_seen_at{};

    static const db::Table<PushDevice>& table();
};

}  // namespace teskar::api
