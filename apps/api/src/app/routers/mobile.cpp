#include "app/routers/routers.hpp"

namespace teskar::api::routers {

// Paths under /api/v1/mobile; documentation tag "mobile". No routes yet.
void mount_mobile_routes(http::RouteTable&) {}

}  // namespace teskar::api::routers
