#include "app/routers/routers.hpp"

namespace teskar::api::routers {

// Paths under /api/v1/dispatch; documentation tag "dispatch". No routes yet.
void mount_dispatch_routes(http::RouteTable&) {}

}  // namespace teskar::api::routers
