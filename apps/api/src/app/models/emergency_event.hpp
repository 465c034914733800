/*
 * Holds one emergency event in memory, with the values a new object starts from.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/datetime.hpp"
#include "app/db/table.hpp"

namespace teskar::api {

// Table `emergency_events`. An SOS emergency raised by an officer.
struct EmergencyEvent {
    std::string sos_id{};
    std::string username{};
    DateTime created_at{};
    std::string status = "Active";
    // The position is optional because 0.0 is a real coordinate and could not stand for a missing
    // one; test for a value before reading it.
    std::optional<double> latitude{};
    std::optional<double> longitude{};
    std::optional<double> accuracy_meters{};
    std::string site = "";
    std::string post_assignment = "";
    std::string current_dispatch_id = "";
    std::string note = "";
    std::string acknowledged_by = "";
    std::optional<DateTime> acknowledged_at{};
    std::string resolved_by = "";
    std::optional<DateTime> resolved_at{};
    DateTime last_updated{};

    static const db::Table<EmergencyEvent>& table();
};

}  // namespace teskar::api
