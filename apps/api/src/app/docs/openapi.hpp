#pragma once

#include <string_view>

#include "app/http/route.hpp"
#include "app/json.hpp"

namespace teskar::api::docs {

// The OpenAPI 3.1 description of every listed route of `routes`: paths with their
// path parameters, methods, tags, request bodies and answers from the routes' record
// declarations, and a 422 answer wherever a body is validated.
Json build_openapi(const http::RouteTable& routes, std::string_view title,
                   std::string_view version);

}  // namespace teskar::api::docs
