/*
 * Maps the two GPS row types to their tables. Each table() method builds its declaration once and
 * then returns a reference to that same object. The tables share their position columns, but
 * gps_locations is keyed by username and gps_history by a generated id. Sharing and device state
 * is declared for gps_locations alone, so a history row cannot tell whether sharing was on.
 */
#include "app/models/gps.hpp"

namespace teskar::api {

// With username as the whole key, a user has at most one row here; a newer position has to replace
// the old one, since a second insert would clash.
const db::Table<GPSLocation>& GPSLocation::table() {
    using namespace db;
    // Built on the first call, not during program start-up, where the order between source files
    // is not fixed. C++ also guarantees that concurrent first calls construct it once.
    static const Table<GPSLocation> declaration(
        "gps_locations",
        {
            column(&GPSLocation::username, "username", text(80), {.primary_key = true}),
            column(&GPSLocation::latitude, "latitude", floating()),
            column(&GPSLocation::longitude, "longitude", floating()),
            column(&GPSLocation::accuracy_meters, "accuracy_meters", floating()),
            column(&GPSLocation::altitude_meters, "altitude_meters", floating()),
            column(&GPSLocation::speed_mps, "speed_mps", floating()),
            column(&GPSLocation::heading_degrees, "heading_degrees", floating()),
            column(&GPSLocation::captured_at, "captured_at", date_time()),
            column(&GPSLocation::received_at, "received_at", date_time(), {.default_now = true}),
            column(&GPSLocation::sharing_enabled, "sharing_enabled", boolean()),
            column(&GPSLocation::device_state, "device_state", text(40)),
            column(&GPSLocation::error_message, "error_message", long_text()),
            column(&GPSLocation::site, "site", text(160)),
            column(&GPSLocation::officer_status, "officer_status", text(40)),
            column(&GPSLocation::current_dispatch_id, "current_dispatch_id", text(80)),
            column(&GPSLocation::source, "source", text(80)),
        });
    return declaration;
}

// The generated id lets one user own many rows. username and received_at are indexed separately,
// which serves lookups by user or by arrival time; captured_at has no index.
const db::Table<GPSHistory>& GPSHistory::table() {
    using namespace db;
    static const Table<GPSHistory> declaration(
        "gps_history",
        {
            column(&GPSHistory::id, "id", integer(), {.primary_key = true, .autoincrement = true}),
            column(&GPSHistory::username, "username", text(80), {.index = true}),
            column(&GPSHistory::latitude, "latitude", floating()),
            column(&GPSHistory::longitude, "longitude", floating()),
            column(&GPSHistory::accuracy_meters, "accuracy_meters", floating()),
            column(&GPSHistory::altitude_meters, "altitude_meters", floating()),
            column(&GPSHistory::speed_mps, "speed_mps", floating()),
            column(&GPSHistory::heading_degrees, "heading_degrees", floating()),
            column(&GPSHistory::captured_at, "captured_at", date_time()),
            column(&GPSHistory::received_at, "received_at", date_time(),
                   {.index = true, .default_now = true}),
            column(&GPSHistory::site, "site", text(160)),
            column(&GPSHistory::officer_status, "officer_status", text(40)),
            column(&GPSHistory::current_dispatch_id, "current_dispatch_id", text(80)),
            column(&GPSHistory::source, "source", text(80)),
        });
    return declaration;
}

}  // namespace teskar::api
