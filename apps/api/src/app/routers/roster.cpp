#include "app/routers/routers.hpp"

namespace teskar::api::routers {

// Paths under /api/v1/posts and /api/v1/roster; documentation tag "roster". No routes yet.
void mount_roster_routes(http::RouteTable&) {}

}  // namespace teskar::api::routers
