/*
 * Defines the row for a user's current position and the row for a past one. The current row may
 * exist without coordinates, the past one may not, so copying from the first to the second
 * requires checking that latitude and longitude hold values.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/datetime.hpp"
#include "app/db/table.hpp"

namespace teskar::api {

// Table `gps_locations`. The latest position and sharing state of one user.
struct GPSLocation {
    std::string username{};
    // Empty means that no position is known; 0.0 could not say so, because it is a valid
    // coordinate.
    std::optional<double> latitude{};
    std::optional<double> longitude{};
    std::optional<double> accuracy_meters{};
    std::optional<double> altitude_meters{};
    std::optional<double> speed_mps{};
    std::optional<double> heading_degrees{};
    std::optional<DateTime> captured_at{};
    DateTime received_at{};
    bool sharing_enabled = false;
    std::string device_state = "Waiting";
    std::string error_message = "";
    std::string site = "";
    std::string officer_status = "Available";
    std::string current_dispatch_id = "";
    std::string source = "Browser";

    static const db::Table<GPSLocation>& table();
};

// Table `gps_history`. A past position, pruned by the retention setting.
struct GPSHistory {
    std::int64_t id = 0;
    std::string username{};
    // Both coordinates must be set before storing, as an untouched entry reads as 0.0, 0.0, a real
    // point on the equator.
    double latitude = 0.0;
    double longitude = 0.0;
    std::optional<double> accuracy_meters{};
    std::optional<double> altitude_meters{};
    std::optional<double> speed_mps{};
    std::optional<double> heading_degrees{};
    std::optional<DateTime> captured_at{};
    DateTime received_at{};
    std::string site = "";
    std::string officer_status = "Available";
    std::string current_dispatch_id = "";
    std::string source = "Browser";

    static const db::Table<GPSHistory>& table();
};

}  // namespace teskar::api
