#include "app/http/route_context.hpp"

#include <stdexcept>

namespace teskar::api::http {

const User& RouteContext::user() const {
    if (!user_) throw std::logic_error("A public route has no signed-in user");
    return *user_;
}

const schemas::Record& RouteContext::body() const {
    if (!body_) throw std::logic_error("The route declares no body");
    return *body_;
}

}  // namespace teskar::api::http
