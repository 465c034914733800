#pragma once

#include "app/http/route.hpp"
#include "app/json.hpp"

namespace teskar::api::docs {

// The answers of `route` by status: its success (JSON from its answer record, a file of
// its media types, or nothing for 204), 401 and 403 of its access, 422 of its validated
// body, query and integer path parameters, and the refusals it declares; the shared
// schemas go into `components`.
Json route_responses(const http::Route& route, Json& components);

}  // namespace teskar::api::docs
