#include "app/http/route_context.hpp"

#include <stdexcept>

#include "app/realtime/manager.hpp"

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
    after_commit(
        [&realtime = app.realtime, event = std::move(event)] { realtime.broadcast(event); });
}

}  // namespace teskar::api::http
