/*
 * Guards access to the optional user and body, and ties event broadcasts to the session's commit.
 */
#include "app/http/route_context.hpp"

#include <stdexcept>

#include "app/events/event_sink.hpp"

namespace teskar::api::http {

const User& RouteContext::user() const {
    if (!user_) throw std::logic_error("A public route has no signed-in user");
    return *user_;
}

const schemas::Record& RouteContext::body() const {
    if (!body_) throw std::logic_error("The route declares no body");
    return *body_;
}

void RouteContext::broadcast_after_commit(Json event) {
    // The closure owns the event but only refers to the sink, which must outlive the commit.
    after_commit([&sink = app.events, event = std::move(event)] { sink.broadcast(event); });
}

}  // namespace teskar::api::http
