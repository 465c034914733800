#pragma once

#include <vector>

#include "app/http/route.hpp"

// The three reference lists of the administration family, mounted by admin.cpp.
namespace teskar::api::routers {

std::vector<http::RouteSpec> site_routes();
std::vector<http::RouteSpec> user_routes();
std::vector<http::RouteSpec> category_routes();

}  // namespace teskar::api::routers
