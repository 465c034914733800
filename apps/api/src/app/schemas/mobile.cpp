#include "app/schemas/mobile.hpp"

namespace teskar::api::schemas {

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

}  // namespace teskar::api::schemas
