#pragma once

#include <string>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/session.hpp"

// What the inbox and the dashboard use of the serialised locations (gps::list_locations),
// judged the same way but without building the other keys of each answer.
namespace teskar::api::operations {

struct LocationState {
    std::string username{};
    std::string state{};  // the tracking state at the moment
    bool outside_geofence = false;
    std::string error_message{};
    DateTime received_at{};
    std::string site{};            // the status row's copy
    std::string officer_status{};  // the status row's copy
};

// Every user's location by user name at `now`, after copying the status row's site and
// status; the GPS settings, status rows and sites are read once.
std::vector<LocationState> location_states(db::Session& session, DateTime now);

}  // namespace teskar::api::operations
