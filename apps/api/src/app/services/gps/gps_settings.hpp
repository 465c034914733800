#pragma once

#include "app/db/session.hpp"
#include "app/models/settings_tables.hpp"

// The one row of GPS settings. Nothing here commits.
namespace teskar::api::gps {

// A repaired critical time-out is three times the stale one, at most this.
inline constexpr int kMaxCriticalAfterSeconds = 7'200;

// Row 1 of gps_settings; created with the defaults when missing, and a critical
// time-out not above the stale one repaired to three times it (at most 7200 s). A write
// session stores both at the caller's commit; a read session only answers them.
GPSSettings get_settings(db::Session& session);

}  // namespace teskar::api::gps
