#pragma once

#include "app/config/settings.hpp"
#include "app/http/route.hpp"

namespace teskar::api::docs {

// /openapi.json (described from `routes` when first asked, so routes mounted after
// this call are listed too), /docs (Swagger UI) and /redoc (ReDoc) with the viewers'
// files served by the program itself. `routes` must outlive the server.
void mount_docs_routes(http::RouteTable& routes, const Settings& settings);

}  // namespace teskar::api::docs
