#pragma once

#include <cstdint>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/models/gps.hpp"
#include "app/models/settings_tables.hpp"

// The history of fixes and its retention. Nothing here commits.
namespace teskar::api::gps {

// Adds a history point copied from the location; false (and nothing added) without
// both coordinates.
bool append_history(db::Session& session, const GPSLocation& location);

// Deletes, in one statement, every history point received before now minus the
// retention days; answers how many.
std::int64_t prune_history(db::Session& session, const GPSSettings& settings, DateTime now);

}  // namespace teskar::api::gps
