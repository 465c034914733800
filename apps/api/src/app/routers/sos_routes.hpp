#pragma once

#include <vector>

#include "app/http/route.hpp"

// The SOS emergency routes, mounted by mobile.cpp after the device routes, under
// /api/v1/mobile.
namespace teskar::api::routers {

std::vector<http::RouteSpec> sos_routes();

}  // namespace teskar::api::routers
