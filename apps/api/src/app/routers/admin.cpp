#include "app/routers/routers.hpp"

namespace teskar::api::routers {

// Paths under /api/v1/sites, /api/v1/users and /api/v1/categories; documentation tag
// "administration". No routes yet.
void mount_admin_routes(http::RouteTable&, const Settings&) {}

}  // namespace teskar::api::routers
