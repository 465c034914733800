#include "app/routers/routers.hpp"

namespace teskar::api::routers {

// Paths under /api/v1/dashboard; documentation tag "dashboard". No routes yet.
void mount_dashboard_routes(http::RouteTable&) {}

}  // namespace teskar::api::routers
