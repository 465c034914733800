#pragma once

#include "app/config/settings.hpp"
#include "app/http/route.hpp"

namespace teskar::api {

// The unauthenticated probes at the server root: /health (liveness) and /ready
// (database round trip, evidence folder writable and its disk not full).
void mount_probe_routes(http::RouteTable& routes, const Settings& settings);

}  // namespace teskar::api
