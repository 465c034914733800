/*
 * Declares the bodies and answers for registering push devices and for raising and handling an
 * SOS. Bodies set limits and defaults so that a phone can send very little. Answers list the
 * stored facts, with null allowed where a step may not have happened yet.
 */
#include "app/schemas/mobile.hpp"

#include "app/schemas/sos_words.hpp"

namespace teskar::api::schemas {

// Only the push token is required, at 20 to 255 characters; the other fields fall back to their
// defaults.
const RecordSpec PushDeviceCreate{
    "PushDeviceCreate",
    {
        text("expo_push_token").length(20, 255),
        text("platform").max_chars(30).defaults_to("ios"),
        text("device_name").max_chars(160).defaults_to("iPhone"),
        text("app_version").max_chars(40).defaults_to(""),
    },
};

const RecordSpec PushDeviceOut{
    "PushDeviceOut",
    {
        integer("id"),
        text("username"),
        text("expo_push_token"),
        text("platform"),
        text("device_name"),
        text("app_version"),
        boolean("active"),
        datetime("created_at"),
        datetime("last_seen_at"),
    },
};

// Every field has a default, so an empty object is accepted and an alarm can be raised without a
// position. Accuracy is capped at 100,000 metres, that is 100 km.
const RecordSpec EmergencyCreate{
    "EmergencyCreate",
    {
        number("latitude").range(-90, 90).defaults_to(nullptr),
        number("longitude").range(-180, 180).defaults_to(nullptr),
        number("accuracy_meters").range(0, 100'000).defaults_to(nullptr),
        text("note").max_chars(2'000).defaults_to(""),
    },
};

const RecordSpec EmergencyAction{
    "EmergencyAction",
    {
        text("note").max_chars(2'000).defaults_to(""),
    },
};

// The times of acknowledging and resolving may be null, but the matching names may not, so an open
// SOS needs a text there.
const RecordSpec EmergencyOut{
    "EmergencyOut",
    {
        text("sos_id"),
        text("username"),
        datetime("created_at"),
        text("status").known_words(mobile::kSosStatusWords),
        number("latitude").or_null(),
        number("longitude").or_null(),
        number("accuracy_meters").or_null(),
        text("site"),
        text("post_assignment"),
        text("current_dispatch_id"),
        text("note"),
        text("acknowledged_by"),
        datetime("acknowledged_at").or_null(),
        text("resolved_by"),
        datetime("resolved_at").or_null(),
        datetime("last_updated"),
    },
};

}  // namespace teskar::api::schemas
