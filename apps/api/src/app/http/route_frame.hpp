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
// route's transaction kind, the handler, the commit (and the work queued after it), the
// answer in the declared status, then the work queued for after the answer. Every
// refusal becomes its {"detail": …} reply here; an unexpected failure is logged (method
// and path only) and answered 500.
Reply run_route(const Route& route, const AppContext& app, const Request& request);

// What a request leaves for after its answer: work that may wait on a mail or push
// server, to run on `lane` (empty when there is none; it never throws).
struct AfterAnswer {
    DeliveryLane lane = DeliveryLane::Mail;
    std::function<void()> work;
};

// A reply and the work that follows it, or the document that replaces the reply (empty
// when there is none; it never throws: a failure is its refusal or 500).
struct FramedReply {
    Reply reply;
    AfterAnswer after_answer;
    std::function<Reply()> document;
};

// As run_route, but the work the handler queued with after_answer and the document it
// returned are left to the caller: the work to run on its lane once the reply is sent,
// the document on the document threads.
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
