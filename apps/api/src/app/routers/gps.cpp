#include "app/routers/routers.hpp"

namespace teskar::api::routers {

// Paths under /api/v1/gps and /api/v1/officers/board; documentation tag "gps". No routes yet.
void mount_gps_routes(http::RouteTable&) {}

}  // namespace teskar::api::routers
