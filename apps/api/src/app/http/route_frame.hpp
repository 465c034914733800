#pragma once

#include <functional>
#include <optional>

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

// A reply, and the work that must run before it is sent and may wait on a mail or push
// server (empty when there is none; it never throws), or the document that replaces the
// reply (empty when there is none; it never throws: a failure is its refusal or 500).
struct FramedReply {
    Reply reply;
    std::function<void()> waiting;
    std::function<Reply()> document;
};

// As run_route, but the work the handler queued with after_commit_waiting and the
// document it returned are left to the caller, who runs them where waiting holds up no
// other request (the document on the document threads).
FramedReply run_route_deferred(const Route& route, const AppContext& app, Request request);

// Whether run_route_without_waiting can answer at all: on SQLite, whose reads need no
// round trip; on PostgreSQL every statement waits on the server.
bool reads_without_waiting(const AppContext& app);

// As run_route_deferred on a thread that must not block, or nothing, with nothing done,
// where the route would have to wait: on PostgreSQL, when no SQLite connection is idle,
// when SQLite finds the database locked (or fails otherwise: the caller runs the route
// again where waiting is allowed, and a real failure is answered there).
std::optional<FramedReply> run_route_without_waiting(const Route& route, const AppContext& app,
                                                     Request request);

}  // namespace teskar::api::http
