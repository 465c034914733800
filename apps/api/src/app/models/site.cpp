/*
 * Maps guarded sites to their table, with a declaration built on the first call.
 */
#include "app/models/site.hpp"

namespace teskar::api {

// The name must be unique because other tables identify a site by it. Its width of 160 matches
// their site columns.
const db::Table<Site>& Site::table() {
    using namespace db;
    static const Table<Site> declaration(
        "sites",
        {
            column(&Site::id, "id", integer(), {.primary_key = true, .autoincrement = true}),
            column(&Site::name, "name", text(160), {.unique = true}),
            column(&Site::latitude, "latitude", floating()),
            column(&Site::longitude, "longitude", floating()),
            column(&Site::geofence_radius_m, "geofence_radius_m", integer()),
            column(&Site::active, "active", boolean()),
        });
    return declaration;
}

}  // namespace teskar::api
