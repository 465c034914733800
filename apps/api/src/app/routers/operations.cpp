#include "app/routers/routers.hpp"

namespace teskar::api::routers {

// /api/v1/operations/inbox and paths under /api/v1/officers/status; documentation tag "operations".
// No routes yet.
void mount_operations_routes(http::RouteTable&) {}

}  // namespace teskar::api::routers
