/*
 * Declares what an emergency body may carry and what an emergency answer holds. The body specs
 * default each of their fields, so a caller in a hurry is not refused for leaving something out.
 */
#include "app/schemas/sos.hpp"

#include "app/schemas/sos_words.hpp"

namespace teskar::api::schemas {

// `{}` gives three nulls and an empty note.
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

// The two action times may be null, while the names beside them are plain texts without `or_null`.
const RecordSpec EmergencyOut{
    "EmergencyOut",
    {
        text("sos_id"),
        text("username"),
        datetime("created_at"),
        text("status").known_words(sos::kSosStatusWords),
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
