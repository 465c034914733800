#include "app/docs/openapi.hpp"

#include <cctype>
#include <regex>

#include "app/docs/record_schema.hpp"
#include "app/text.hpp"

namespace teskar::api::docs {
namespace {

Json path_parameters(const std::string& path) {
    static const std::regex parameter(R"(\{([A-Za-z_][A-Za-z0-9_]*)\})");
    Json parameters = Json::array();
    for (std::sregex_iterator it(path.begin(), path.end(), parameter), end; it != end; ++it)
        parameters.push_back({{"name", (*it)[1].str()},
                              {"in", "path"},
                              {"required", true},
                              {"schema", {{"type", "string"}}}});
    return parameters;
}

// "get_users_user_id": unique per method and path.
std::string operation_id(const http::Route& route) {
    std::string id = to_lower(http::method_name(route.method));
    for (const char c : route.path) {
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

Json json_content(Json schema) {
    return Json{{"application/json", {{"schema", std::move(schema)}}}};
}

Json validation_error_schema() {
    return Json{{"type", "object"},
                {"properties",
                 {{"detail",
                   {{"type", "array"},
                    {"items",
                     {{"type", "object"},
                      {"properties",
                       {{"type", {{"type", "string"}}},
                        {"loc", {{"type", "array"}, {"items", Json::object()}}},
                        {"msg", {{"type", "string"}}},
                        {"input", Json::object()}}}}}}}}}};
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

Json request_body(const http::Route& route, Json& components) {
    Json schema = record_schema_ref(*route.body, components);
    const char* media = route.body_kind == http::BodyKind::Form
                            ? "application/x-www-form-urlencoded"
                            : "application/json";
    const bool required = route.body_kind != http::BodyKind::OptionalJson;
    return {{"required", required}, {"content", {{media, {{"schema", std::move(schema)}}}}}};
}

Json operation(const http::Route& route, Json& components) {
    Json op{{"tags", Json::array({route.tag})},
            {"summary", route.summary},
            {"description", route.access.description()},
            {"operationId", operation_id(route)}};
    Json parameters = path_parameters(route.path);
    for (Json& parameter : query_parameters(route)) parameters.push_back(std::move(parameter));
    if (!parameters.empty()) op["parameters"] = std::move(parameters);
    if (route.body) op["requestBody"] = request_body(route, components);
    if (route.body_kind == http::BodyKind::Multipart)
        op["requestBody"] = {
            {"required", true},
            {"content", {{"multipart/form-data", {{"schema", {{"type", "object"}}}}}}}};
    if (!route.access.is_public())
        op["security"] = Json::array({{{kSecurityScheme, Json::array()}}});

    Json success{{"description", "Successful Response"}};
    if (route.answer) {
        Json schema = record_schema_ref(*route.answer, components);
        if (route.answer_is_list) schema = Json{{"type", "array"}, {"items", std::move(schema)}};
        success["content"] = json_content(std::move(schema));
    } else if (route.status != 204) {
        success["content"] = json_content(Json::object());
    }
    Json responses{{std::to_string(route.status), std::move(success)}};
    if (route.body || !route.query.empty()) {
        components["HTTPValidationError"] = validation_error_schema();
        responses["422"] = {
            {"description", "Validation Error"},
            {"content", json_content({{"$ref", "#/components/schemas/HTTPValidationError"}})}};
    }
    op["responses"] = std::move(responses);
    return op;
}

}  // namespace

Json build_openapi(const http::RouteTable& routes, std::string_view title,
                   std::string_view version) {
    Json paths = Json::object();
    Json components = Json::object();
    for (const http::Route& route : routes.routes()) {
        if (!route.listed) continue;
        paths[route.path][to_lower(http::method_name(route.method))] = operation(route, components);
    }
    Json description{{"openapi", "3.1.0"},
                     {"info", {{"title", title}, {"version", version}}},
                     {"paths", std::move(paths)}};
    Json sections{{"securitySchemes", security_schemes()}};
    if (!components.empty()) sections["schemas"] = std::move(components);
    description["components"] = std::move(sections);
    return description;
}

}  // namespace teskar::api::docs
