#pragma once

#include <cstdint>
#include <string>

#include "app/datetime.hpp"
#include "app/db/table.hpp"

namespace teskar::api {

// Table `officer_statuses`. The working status of one field user.
struct OfficerStatus {
    std::string username{};
    std::string status = "Available";
    std::string site = "";
    std::string post_assignment = "";
    std::string current_dispatch_id = "";
    std::string note = "";
    DateTime last_updated{};

    static const db::Table<OfficerStatus>& table();
};

}  // namespace teskar::api
