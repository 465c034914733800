#pragma once

#include <string_view>

#include "app/http/route.hpp"
#include "app/json.hpp"

namespace teskar::api::docs {

// The OpenAPI 3.1 description of every listed route of `routes`: paths with their path
// parameters, methods, tags, who may call them (the roles also as "x-roles"), request
// bodies and every answer the declarations name (docs/responses.hpp), the records and the
// vocabularies they use as schemas, and the one server "/".
Json build_openapi(const http::RouteTable& routes, std::string_view title,
                   std::string_view version);

}  // namespace teskar::api::docs
