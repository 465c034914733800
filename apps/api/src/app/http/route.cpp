#include "app/http/route.hpp"

#include <stdexcept>

namespace teskar::api::http {

const char* method_name(Method method) {
    switch (method) {
        case Method::Get:
            return "GET";
        case Method::Post:
            return "POST";
        case Method::Put:
            return "PUT";
        case Method::Patch:
            return "PATCH";
        case Method::Delete:
            return "DELETE";
    }
    return "GET";
}

bool Access::admits(std::string_view role) const {
    switch (kind_) {
        case Kind::Public:
            return false;
        case Kind::AnyUser:
            return true;
        case Kind::Roles:
            return roles::in_group(role, group_);
    }
    return false;
}

std::string Access::description() const {
    if (kind_ == Kind::Public) return "Public.";
    if (kind_ == Kind::AnyUser) return "Any signed-in user.";
    std::string text = "Roles: ";
    for (std::size_t i = 0; i < group_.size(); ++i)
        text += (i ? ", " : "") + std::string(group_[i]);
    return text + ".";
}

void RouteTable::add(Route route) {
    const std::string name = std::string(method_name(route.method)) + " " + route.path;
    if (route.transaction == Transaction::Unset)
        throw std::logic_error(name + " declares no transaction kind");
    if (!route.handler) throw std::logic_error(name + " has no handler");
    if (!route.body)
        route.body_kind =
            route.body_kind == BodyKind::Multipart ? BodyKind::Multipart : BodyKind::None;
    routes_.push_back(std::move(route));
}

void RouteFamily::add(RouteSpec spec) {
    Route route{std::move(spec), tag_};
    route.path = prefix_ + route.path;
    table_.add(std::move(route));
}

}  // namespace teskar::api::http
