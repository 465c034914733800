#pragma once

#include "app/http/route_context.hpp"

namespace teskar::api::routers {

// The step of the reads that show stored escalation levels: stores the levels of now as
// "System timer" and commits at once, so that a later refusal (an unknown order) keeps
// them, unless nothing can have changed since the last time.
void refresh_stored_escalations(http::RouteContext& ctx);

}  // namespace teskar::api::routers
