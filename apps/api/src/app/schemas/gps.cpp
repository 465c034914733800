/*
 * Declares, as constant data, the fields, limits and defaults of the GPS bodies and answers. The
 * specs hold no logic of their own: each is a name plus a field list built by chained calls.
 * Bodies carry the limits, while answers mostly state which fields may be null or have a default.
 * The order of definitions matters, because the officer board embeds the position record and
 * reuses the field list from officers.cpp.
 */
#include "app/schemas/gps.hpp"

#include "app/schemas/gps_words.hpp"
#include "app/schemas/officers.hpp"

namespace teskar::api::schemas {

// Each part of the position defaults to null on its own, so a client may send coordinates without
// speed or heading. The state sent here is free text of up to 40 characters and is not bound to
// the tracking words.
const RecordSpec GPSUpdate{
    "GPSUpdate",
    {
        number("latitude").range(-90, 90).defaults_to(nullptr),
        number("longitude").range(-180, 180).defaults_to(nullptr),
        number("accuracy_meters").at_least(0).defaults_to(nullptr),
        number("altitude_meters").defaults_to(nullptr),
        number("speed_mps").at_least(0).defaults_to(nullptr),
        number("heading_degrees").range(0, 360).defaults_to(nullptr),
        datetime("captured_at").defaults_to(nullptr),
        boolean("sharing_enabled").defaults_to(true),
        text("device_state").max_chars(40).defaults_to("Active"),
        text("error_message").defaults_to(""),
        text("source").max_chars(80).defaults_to("Browser"),
    },
};

// Position and site measurements default to null, so an officer without a fix still gets a
// complete record. Fields without a default, such as the state and the site, must get a value from
// whoever builds the answer. Keep this above OfficerBoardOut, which takes it while the globals of
// this file are initialised from top to bottom.
const RecordSpec GPSOut{
    "GPSOut",
    {
        text("username"),
        number("latitude").defaults_to(nullptr),
        number("longitude").defaults_to(nullptr),
        number("accuracy_meters").defaults_to(nullptr),
        number("altitude_meters").defaults_to(nullptr),
        number("speed_mps").defaults_to(nullptr),
        number("heading_degrees").defaults_to(nullptr),
        datetime("captured_at").defaults_to(nullptr),
        datetime("received_at"),
        boolean("sharing_enabled"),
        text("device_state"),
        text("state").known_words(gps::kTrackingStateWords),
        text("error_message"),
        text("site"),
        text("officer_status"),
        text("post_assignment").defaults_to(""),
        text("current_dispatch_id"),
        text("source").defaults_to("Browser"),
        number("age_seconds").defaults_to(0.0),
        number("distance_from_site_m").defaults_to(nullptr),
        boolean("outside_geofence").defaults_to(false),
        number("site_latitude").defaults_to(nullptr),
        number("site_longitude").defaults_to(nullptr),
        integer("geofence_radius_m").defaults_to(nullptr),
    },
};

// Unlike GPSOut, coordinates here may not be null: a history entry needs a position, and only its
// measurements and capture time may be missing.
const RecordSpec GPSHistoryOut{
    "GPSHistoryOut",
    {
        integer("id"),
        text("username"),
        number("latitude"),
        number("longitude"),
        number("accuracy_meters").or_null(),
        number("altitude_meters").or_null(),
        number("speed_mps").or_null(),
        number("heading_degrees").or_null(),
        datetime("captured_at").or_null(),
        datetime("received_at"),
        text("site"),
        text("officer_status"),
        text("current_dispatch_id"),
        text("source"),
    },
};

// The ranges run from 10 seconds to 5 minutes, 30 seconds to 30 minutes, 1 minute to 2 hours, and
// 1 to 30 days. The first five fields have no default, so a change of one setting has to send the
// others along.
const RecordSpec GPSSettingsUpdate{
    "GPSSettingsUpdate",
    {
        boolean("enabled"),
        integer("update_interval_seconds").range(10, 300),
        integer("stale_after_seconds").range(30, 1'800),
        integer("critical_after_seconds").range(60, 7'200),
        integer("history_retention_days").range(1, 30),
        boolean("show_accuracy_circles").defaults_to(true),
        text("default_map_style")
            .max_chars(30)
            .one_of(gps::kMapStyleWords)
            .defaults_to("satellite"),
    },
};

const RecordSpec GPSSettingsOut{
    "GPSSettingsOut",
    {
        integer("id"),
        boolean("enabled"),
        integer("update_interval_seconds"),
        integer("stale_after_seconds"),
        integer("critical_after_seconds"),
        integer("history_retention_days"),
        boolean("show_accuracy_circles"),
        text("default_map_style"),
        datetime("updated_at"),
        text("updated_by"),
    },
};

// Counters default to zero, so a summary with nothing to count still carries every number.
const RecordSpec GPSSummary{
    "GPSSummary",
    {
        integer("total").defaults_to(0),
        integer("live").defaults_to(0),
        integer("stale").defaults_to(0),
        integer("lost").defaults_to(0),
        integer("not_sharing").defaults_to(0),
        integer("outside_geofence").defaults_to(0),
        integer("attention").defaults_to(0),
    },
};

// An officer status with the officer's live position.
const RecordSpec OfficerBoardOut{
    "OfficerBoardOut",
    officer_status_fields({record("gps", GPSOut).defaults_to(nullptr)}),
};

}  // namespace teskar::api::schemas
