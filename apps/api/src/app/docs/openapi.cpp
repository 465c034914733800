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

Json operation(const http::Route& route, Json& components) {
    const http::RouteDocs& docs = route.docs;
    Json op{{"tags", Json::array({route.tag})},
            {"summary", docs.summary},
            {"operationId", operation_id(route)}};
    if (Json parameters = path_parameters(route.path); !parameters.empty())
        op["parameters"] = std::move(parameters);
    if (docs.body)
        op["requestBody"] = {{"required", true},
                             {"content", json_content(record_schema_ref(*docs.body, components))}};

    Json success{{"description", "Successful Response"}};
    if (docs.answer) {
        Json schema = record_schema_ref(*docs.answer, components);
        if (docs.answer_is_list) schema = Json{{"type", "array"}, {"items", std::move(schema)}};
        success["content"] = json_content(std::move(schema));
    } else if (docs.success_status != 204) {
        success["content"] = json_content(Json::object());
    }
    Json responses{{std::to_string(docs.success_status), std::move(success)}};
    if (docs.body) {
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
        if (!route.docs.listed) continue;
        paths[route.path][to_lower(http::method_name(route.method))] = operation(route, components);
    }
    Json description{{"openapi", "3.1.0"},
                     {"info", {{"title", title}, {"version", version}}},
                     {"paths", std::move(paths)}};
    if (!components.empty()) description["components"] = {{"schemas", std::move(components)}};
    return description;
}

}  // namespace teskar::api::docs
