/*
 * Maps registered push devices to their table, using one declaration built on the first call and
 * returned by reference from then on.
 */
#include "app/models/push_device.hpp"

namespace teskar::api {

// A token is unique but a username is only indexed, so one user may own several devices while a
// token belongs to one row. Registering a known token again, even for another user, must update
// that row instead of inserting.
const db::Table<PushDevice>& PushDevice::table() {
    using namespace db;
    static const Table<PushDevice> declaration(
        "push_devices",
        {
            column(&PushDevice::id, "id", integer(), {.primary_key = true, .autoincrement = true}),
            column(&PushDevice::username, "username", text(80),
                   {.index = true, .references = "users.username"}),
            column(&PushDevice::expo_push_token, "expo_push_token", text(255), {.unique = true}),
            column(&PushDevice::platform, "platform", text(30)),
            column(&PushDevice::device_name, "device_name", text(160)),
            column(&PushDevice::app_version, "app_version", text(40)),
            column(&PushDevice::active, "active", boolean(), {.index = true}),
            column(&PushDevice::created_at, "created_at", date_time(), {.default_now = true}),
            column(&PushDevice::last_seen_at, "last_seen_at", date_time(), {.stamped = true}),
        });
    return declaration;
}

}  // namespace teskar::api
