/*
 * Sets the shape a site has in answers, in a create body and in a patch body. The two body specs
 * share the same upper bounds; they differ in what happens to a field left out.
 */
#include "app/schemas/sites.hpp"

namespace teskar::api::schemas {

const RecordSpec SiteOut{
    "SiteOut",
    {
        integer("id"),
        text("name"),
        number("latitude").or_null(),
        number("longitude").or_null(),
        integer("geofence_radius_m"),
        boolean("active"),
    },
};

// `{"name": "Yard"}` is enough: both coordinates become null, the radius 500 and `active` true.
const RecordSpec SiteCreate{
    "SiteCreate",
    {
        text("name").length(2, 160),
        number("latitude").range(-90, 90).defaults_to(nullptr),
        number("longitude").range(-180, 180).defaults_to(nullptr),
        integer("geofence_radius_m").range(25, 25'000).defaults_to(500),
        boolean("active").defaults_to(true),
    },
};

// No lower length bound: the route decides about an empty name.
const RecordSpec SiteUpdate{
    "SiteUpdate",
    {
        text("name").max_chars(160).optional().never_null(),
        number("latitude").range(-90, 90).optional(),
        number("longitude").range(-180, 180).optional(),
        integer("geofence_radius_m").range(25, 25'000).optional().never_null(),
        boolean("active").optional().never_null(),
    },
};

}  // namespace teskar::api::schemas
