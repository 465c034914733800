#include "app/routers/routers.hpp"

namespace teskar::api::routers {

// Paths under /api/v1/reports; documentation tag "reports". No routes yet.
void mount_reports_routes(http::RouteTable&) {}

}  // namespace teskar::api::routers
