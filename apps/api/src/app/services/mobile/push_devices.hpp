#pragma once

#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/db/table_rows.hpp"
#include "app/models/push_device.hpp"

// The mobile devices that receive pushes. A token belongs to at most one user at a
// time; devices are never deleted, only deactivated.
namespace teskar::api::mobile {

// What a PushDeviceCreate body describes, as sent.
struct DeviceRegistration {
    std::string expo_push_token;
    std::string platform;
    std::string device_name;
    std::string app_version;
};

// Binds the trimmed token of `registration` to `owner` (taking it over from another
// user), active, seen now: platform trimmed and lower-cased or "ios", name
// trimmed or "iPhone", version trimmed. The device of that token is added when missing
// (or read when another session adds it meanwhile). Refusal: 422 when the trimmed
// token is shorter than 20 characters.
PushDevice register_device(db::Session& session, const std::string& owner,
                           const DeviceRegistration& registration);

// The owner's devices, active and inactive, most recently seen first.
db::TableRows<PushDevice> own_devices(db::Session& session, const std::string& owner);

// Deactivates the owner's device whose token is exactly `token`; nothing when none.
void deactivate_device(db::Session& session, const std::string& owner, const std::string& token);

}  // namespace teskar::api::mobile
