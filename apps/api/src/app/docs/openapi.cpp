/*
 * Builds the OpenAPI document for the route table as JSON. build_openapi walks the listed routes,
 * and operation() assembles each one's access, parameters, body and responses. One `components`
 * object is passed by reference through these calls to gather the schemas that the operations
 * refer to, so it is moved into the document after the last route. The caller gets a JSON value
 * and turns it into text itself.
 */
#include "app/docs/openapi.hpp"

#include <algorithm>
#include <cctype>

#include "app/docs/record_schema.hpp"
#include "app/docs/responses.hpp"
#include "app/text.hpp"

namespace teskar::api::docs {
namespace {

// Path parameters are text unless the route names them in `integer_path`. OpenAPI demands that
// each path parameter be marked required.
Json path_parameters(const http::Route& route) {
    Json parameters = Json::array();
    for (const std::string& name : http::path_parameter_names(route.path)) {
        const bool whole = std::find(route.integer_path.begin(), route.integer_path.end(), name) !=
                           route.integer_path.end();
        parameters.push_back({{"name", name},
                              {"in", "path"},
                              {"required", true},
                              {"schema", {{"type", whole ? "integer" : "string"}}}});
    }
    return parameters;
}

// "get_users_user_id": unique per method and path.
std::string operation_id(const http::Route& route) {
    // Starting with the method name keeps `id` from being empty when back() is called. For GET
    // /users/{user_id}, the slash and brace before user_id add one underscore between them, and
    // the one left by the closing brace is dropped, giving get_users_user_id.
    std::string id = to_lower(http::method_name(route.method));
    for (const char c : route.path) {
        // The cast matters because isalnum is undefined for negative char values.
        const bool word = std::isalnum(static_cast<unsigned char>(c)) != 0;
        if (word)
            id += c;
        else if (id.back() != '_')
            id += '_';
    }
    while (id.back() == '_') id.pop_back();
    return id;
}

// The bearer token of the password flow, so that the documentation pages offer their
// sign-in form against the token route.
constexpr const char* kSecurityScheme = "OAuth2PasswordBearer";

Json security_schemes() {
    return {{kSecurityScheme,
             {{"type", "oauth2"},
              {"flows",
               {{"password", {{"scopes", Json::object()}, {"tokenUrl", "/api/v1/auth/token"}}}}}}}};
}

// The schema of a declared query parameter, with its bounds and default.
Json query_schema(const http::QueryParam& param) {
    Json schema = Json::object();
    switch (param.type) {
        case http::QueryType::Integer:
            schema["type"] = "integer";
            break;
        case http::QueryType::Boolean:
            schema["type"] = "boolean";
            break;
        case http::QueryType::Text:
            schema["type"] = "string";
            break;
        case http::QueryType::Choice:
            schema["type"] = "string";
            schema["enum"] = param.choices;
            break;
        case http::QueryType::DateTime:
            schema["type"] = "string";
            schema["format"] = "date-time";
            break;
        case http::QueryType::Date:
            schema["type"] = "string";
            schema["format"] = "date";
            break;
    }
    if (param.minimum) schema["minimum"] = *param.minimum;
    if (param.maximum) schema["maximum"] = *param.maximum;
    if (param.min_length) schema["minLength"] = *param.min_length;
    if (param.max_length) schema["maxLength"] = *param.max_length;
    // A null fallback means no default is declared; false, 0 and an empty text are still written.
    if (!param.fallback.is_null()) schema["default"] = param.fallback;
    return schema;
}

Json query_parameters(const http::Route& route) {
    Json parameters = Json::array();
    for (const http::QueryParam& param : route.query) {
        Json parameter{{"name", param.name},
                       {"in", "query"},
                       {"required", param.required},
                       {"schema", query_schema(param)}};
        if (!param.description.empty()) parameter["description"] = param.description;
        parameters.push_back(std::move(parameter));
    }
    return parameters;
}

const char* body_media_type(http::BodyKind kind) {
    switch (kind) {
        case http::BodyKind::Form:
            return "application/x-www-form-urlencoded";
        case http::BodyKind::Multipart:
            return "multipart/form-data";
        // Covers the remaining kinds, OptionalJson among them.
        default:
            return "application/json";
    }
}

// Needs `route.body` to be set, which operation() checks before calling. The schema is a reference
// whose target belongs in `components`.
Json request_body(const http::Route& route, Json& components) {
    Json schema = record_schema_ref(*route.body, components);
    const bool required = route.body_kind != http::BodyKind::OptionalJson;
    return {{"required", required},
            {"content", {{body_media_type(route.body_kind), {{"schema", std::move(schema)}}}}}};
}

// Who may call: the roles as data beside their sentence, and the bearer token, or no
// security at all for a public route.
void describe_access(const http::Access& access, Json& op) {
    op["description"] = access.description();
    if (access.is_public()) {
        // An empty list states that no sign-in is needed, whereas a missing one would leave the
        // operation to the document's general setting.
        op["security"] = Json::array();
        return;
    }
    Json roles = Json::array();
    for (const std::string_view role : roles::kAllRoles)
        if (access.admits(role)) roles.push_back(std::string(role));
    op["x-roles"] = std::move(roles);
    // The scheme's name must be the key used in security_schemes(), hence the shared constant. The
    // inner list is empty because the password flow declares no scopes.
    op["security"] = Json::array({{{kSecurityScheme, Json::array()}}});
}

Json operation(const http::Route& route, Json& components) {
    Json op{{"tags", Json::array({route.tag})},
            {"summary", route.summary},
            {"operationId", operation_id(route)}};
    describe_access(route.access, op);
    Json parameters = path_parameters(route);
    // The loop keeps the returned array alive until it ends, so its elements can be moved out.
    // Path parameters come first, then the query's in declared order.
    for (Json& parameter : query_parameters(route)) parameters.push_back(std::move(parameter));
    if (!parameters.empty()) op["parameters"] = std::move(parameters);
    if (route.body) op["requestBody"] = request_body(route, components);
    op["responses"] = route_responses(route, components);
    return op;
}

}  // namespace

Json build_openapi(const http::RouteTable& routes, std::string_view title,
                   std::string_view version) {
    Json paths = Json::object();
    Json components = Json::object();
    for (const http::Route& route : routes.routes()) {
        if (!route.listed) continue;
        // Indexing creates the path's object on first use, so GET and POST on one path become the
        // keys get and post side by side. OpenAPI wants these keys in lower case.
        paths[route.path][to_lower(http::method_name(route.method))] = operation(route, components);
    }
    // The server address "/" makes the paths relative to the host that served the document.
    Json description{{"openapi", "3.1.0"},
                     {"info", {{"title", title}, {"version", version}}},
                     {"servers", Json::array({{{"url", "/"}}})},
                     {"paths", std::move(paths)}};
    Json sections{{"securitySchemes", security_schemes()}};
    // The schemas section is left out when no route added one; the security scheme is written
    // either way.
    if (!components.empty()) sections["schemas"] = std::move(components);
    description["components"] = std::move(sections);
    return description;
}

}  // namespace teskar::api::docs
