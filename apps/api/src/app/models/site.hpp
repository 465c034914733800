#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/datetime.hpp"
#include "app/db/table.hpp"

namespace teskar::api {

// Table `sites`. A guarded site; other tables store its name, not its id.
struct Site {
    std::int64_t id = 0;
    std::string name{};
    std::optional<double> latitude{};
    std::optional<double> longitude{};
    int geofence_radius_m = 500;
    bool active = true;

    static const db::Table<Site>& table();
};

}  // namespace teskar::api
