/*
 * Each declared function registers one family by adding its routes to the table passed in; nothing
 * is returned.
 */
#pragma once

#include "app/http/route.hpp"

// The twelve route families under /api/v1, mounted in this order.
namespace teskar::api::routers {

// Has no trailing slash because route paths begin with their own: "/email/log" is served as
// /api/v1/email/log.
inline constexpr const char* kApiPrefix = "/api/v1";

void mount_auth_routes(http::RouteTable& routes);
void mount_dashboard_routes(http::RouteTable& routes);
void mount_reports_routes(http::RouteTable& routes);
void mount_dispatch_routes(http::RouteTable& routes);
void mount_gps_routes(http::RouteTable& routes);
void mount_mobile_routes(http::RouteTable& routes);
void mount_roster_routes(http::RouteTable& routes);
void mount_end_of_shift_routes(http::RouteTable& routes);
void mount_operations_routes(http::RouteTable& routes);
void mount_admin_routes(http::RouteTable& routes);
void mount_settings_routes(http::RouteTable& routes);
void mount_system_routes(http::RouteTable& routes);

}  // namespace teskar::api::routers
