#pragma once

#include "app/app_context.hpp"
#include "app/http/reply.hpp"
#include "app/http/request.hpp"
#include "app/http/route.hpp"

namespace teskar::api::http {

// Answers `request` with `route`, the same way whether it came over a socket or from a
// test: the token check, then the role check, the query, the body, the session of the
// route's transaction kind, the handler, the commit (and the work queued after it),
// and the answer in the declared status. Every refusal becomes its {"detail": …} reply
// here; an unexpected failure is logged (method and path only) and answered 500.
Reply run_route(const Route& route, const AppContext& app, const Request& request);

}  // namespace teskar::api::http
