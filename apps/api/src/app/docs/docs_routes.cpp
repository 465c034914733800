#include "app/docs/docs_routes.hpp"

#include <mutex>

#include "app/docs/embedded_assets.hpp"
#include "app/docs/openapi.hpp"

namespace teskar::api::docs {
namespace {

constexpr const char* kOpenApiPath = "/openapi.json";

std::string escape_html(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string swagger_page(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           escape_html(title) +
           " - Swagger UI</title>\n"
           "<link rel=\"stylesheet\" href=\"/docs/swagger-ui.css\">\n</head>\n<body>\n"
           "<div id=\"swagger-ui\"></div>\n"
           "<script src=\"/docs/swagger-ui-bundle.js\"></script>\n"
           "<script>SwaggerUIBundle({url: \"" +
           std::string(kOpenApiPath) +
           "\", dom_id: \"#swagger-ui\", deepLinking: true});</script>\n</body>\n</html>\n";
}

std::string redoc_page(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           escape_html(title) +
           " - ReDoc</title>\n<style>body { margin: 0; padding: 0; }</style>\n</head>\n<body>\n"
           "<redoc spec-url=\"" +
           std::string(kOpenApiPath) +
           "\"></redoc>\n<script src=\"/redoc/redoc.standalone.js\"></script>\n</body>\n</html>\n";
}

http::Reply file(std::string content_type, std::string_view content) {
    http::Reply reply{200, std::move(content_type), std::string(content), {}};
    reply.headers.emplace_back("Cache-Control", "public, max-age=86400");
    return reply;
}

const http::RouteDocs kUnlisted{.summary = "API documentation", .listed = false};

}  // namespace

void mount_docs_routes(http::RouteTable& routes, const Settings& settings) {
    http::RouteGroup root(routes, "", "documentation");

    struct Description {
        std::once_flag built;
        std::string text;
    };
    auto description = std::make_shared<Description>();
    root.get(kOpenApiPath, kUnlisted, [&routes, &settings, description](http::Request&) {
        std::call_once(description->built, [&] {
            description->text =
                build_openapi(routes, settings.app_name, settings.app_version).dump();
        });
        return http::Reply{200, "application/json", description->text, {}};
    });

    root.get("/docs", kUnlisted, [page = swagger_page(settings.app_name)](http::Request&) {
        return http::Reply{200, "text/html; charset=utf-8", page, {}};
    });
    root.get("/docs/swagger-ui-bundle.js", kUnlisted, [](http::Request&) {
        return file("text/javascript; charset=utf-8", swagger_ui_script());
    });
    root.get("/docs/swagger-ui.css", kUnlisted, [](http::Request&) {
        return file("text/css; charset=utf-8", swagger_ui_stylesheet());
    });

    root.get("/redoc", kUnlisted, [page = redoc_page(settings.app_name)](http::Request&) {
        return http::Reply{200, "text/html; charset=utf-8", page, {}};
    });
    root.get("/redoc/redoc.standalone.js", kUnlisted,
             [](http::Request&) { return file("text/javascript; charset=utf-8", redoc_script()); });
}

}  // namespace teskar::api::docs
