/*
 * Checks and completes route declarations as they are registered, and answers questions about
 * their access rules. A family puts its prefix and tag on a declaration and passes it to the
 * table, which throws on a contradictory one and stores the rest in the order added.
 */
#include "app/http/route.hpp"

#include <algorithm>
#include <memory>
#include <regex>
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

std::vector<std::string> path_parameter_names(const std::string& path) {
    // Compiled once, on the first call. "/orders/{id}/items/{item_id}" gives "id" and "item_id";
    // braces around anything but an identifier are not matched.
    static const std::regex parameter(R"(\{([A-Za-z_][A-Za-z0-9_]*)\})");
    std::vector<std::string> names;
    for (std::sregex_iterator it(path.begin(), path.end(), parameter), end; it != end; ++it)
        names.push_back((*it)[1].str());
    return names;
}

bool Access::admits(std::string_view role) const {
    switch (kind_) {
        case Kind::Public:
            // False does not mean refused here: a public route is opened by is_public(), not by a
            // role.
            return false;
        case Kind::AnyUser:
            return true;
        case Kind::Roles:
        // Both kinds ask the same question; they differ only in who enforces the answer, the frame
        // or the route's rules.
        case Kind::RolesInRules:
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
    return text + (kind_ == Kind::RolesInRules
                       ? "; the others are refused once the record is found."
                       : ".");
}

void RouteTable::add(Route route) {
    const std::string name = std::string(method_name(route.method)) + " " + route.path;
    if (route.transaction == Transaction::Unset)
        throw std::logic_error(name + " declares no transaction kind");
    if (!route.handler) throw std::logic_error(name + " has no handler");
    const std::vector<std::string> parameters = path_parameter_names(route.path);
    for (const std::string& whole : route.integer_path)
        if (std::find(parameters.begin(), parameters.end(), whole) == parameters.end())
            throw std::logic_error(name + " has no path parameter " + whole);
    if (route.answer_rows) {
        if (!route.answer) throw std::logic_error(name + " answers rows of no record");
        // Planned once here and shared by copies of the route.
        route.answer_plan = std::make_shared<const schemas::RowPlan>(
            *route.answer, *route.answer_rows.table, route.answer_rows.extra_names);
    }
    // `body_kind` defaults to Json, so without a body record it is reset to None; only Multipart
    // stays, as its handler reads the body itself.
    if (!route.body)
        route.body_kind =
            route.body_kind == BodyKind::Multipart ? BodyKind::Multipart : BodyKind::None;
    // Comes after every check, so a route that throws leaves the table unchanged.
    routes_.push_back(std::move(route));
}

void RouteFamily::add(RouteSpec spec) {
    Route route{std::move(spec), tag_};
    // Joined before the table's checks, so `integer_path` may also name a parameter of the prefix.
    route.path = prefix_ + route.path;
    table_.add(std::move(route));
}

}  // namespace teskar::api::http
