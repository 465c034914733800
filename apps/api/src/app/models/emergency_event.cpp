/*
 * Declares how EmergencyEvent's members map to the columns of emergency_events, including a
 * reference from username to the users table.
 */
#include "app/models/emergency_event.hpp"

namespace teskar::api {

const db::Table<EmergencyEvent>& EmergencyEvent::table() {
    using namespace db;
    // Built once, on the first call. The key sos_id is text without autoincrement, so it must be
    // set before a row is stored. username is indexed but not unique, which lets one user have
    // several events. current_dispatch_id has no declared reference, in contrast to username, so
    // this declaration does not tie it to an existing order.
    static const Table<EmergencyEvent> declaration(
        "emergency_events",
        {
            column(&EmergencyEvent::sos_id, "sos_id", text(80), {.primary_key = true}),
            column(&EmergencyEvent::username, "username", text(80),
                   {.index = true, .references = "users.username"}),
            column(&EmergencyEvent::created_at, "created_at", date_time(),
                   {.index = true, .default_now = true}),
            column(&EmergencyEvent::status, "status", text(40), {.index = true}),
            column(&EmergencyEvent::latitude, "latitude", floating()),
            column(&EmergencyEvent::longitude, "longitude", floating()),
            column(&EmergencyEvent::accuracy_meters, "accuracy_meters", floating()),
            column(&EmergencyEvent::site, "site", text(160)),
            column(&EmergencyEvent::post_assignment, "post_assignment", text(160)),
            column(&EmergencyEvent::current_dispatch_id, "current_dispatch_id", text(80)),
            column(&EmergencyEvent::note, "note", long_text()),
            column(&EmergencyEvent::acknowledged_by, "acknowledged_by", text(80)),
            column(&EmergencyEvent::acknowledged_at, "acknowledged_at", date_time()),
            column(&EmergencyEvent::resolved_by, "resolved_by", text(80)),
            column(&EmergencyEvent::resolved_at, "resolved_at", date_time()),
            column(&EmergencyEvent::last_updated, "last_updated", date_time(), {.stamped = true}),
        });
    return declaration;
}

}  // namespace teskar::api
