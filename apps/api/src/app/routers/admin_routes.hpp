#pragma once

#include "app/http/route_table.hpp"

// The three reference lists of the administration family, mounted by admin.cpp.
namespace teskar::api::routers {

void mount_site_routes(http::RouteGroup& admin);
void mount_user_routes(http::RouteGroup& admin);
void mount_category_routes(http::RouteGroup& admin);

}  // namespace teskar::api::routers
