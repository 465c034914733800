/*
 * Mounts the public documentation routes: two viewer pages, the files they load, and the OpenAPI
 * description both viewers read from kOpenApiPath. page() wraps a function that makes a finished
 * reply into a route whose handler ignores the request context. The viewer pages are composed
 * once, at mounting, and their text is kept in the handlers. The description is built at the first
 * request for it and then reused.
 */
#include "app/docs/docs_routes.hpp"

#include <mutex>

#include "app/docs/embedded_assets.hpp"
#include "app/docs/openapi.hpp"
#include "app/http/route_context.hpp"

namespace teskar::api::docs {
namespace {

constexpr const char* kOpenApiPath = "/openapi.json";
// Named, so that browsers do not ask for /favicon.ico.
constexpr const char* kIcon =
    "<link rel=\"icon\" type=\"image/png\" href=\"/docs/favicon-32x32.png\">\n";

// Works in one pass over the input, so the ampersands it adds are not escaped again: "A&B" becomes
// "A&amp;B".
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

// The paths here must match those mounted in mount_docs_routes. The bundle is loaded before the
// inline script, which calls the SwaggerUIBundle it defines.
std::string swagger_page(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           escape_html(title) + " - Swagger UI</title>\n" + kIcon +
           "<link rel=\"stylesheet\" href=\"/docs/swagger-ui.css\">\n</head>\n<body>\n"
           "<div id=\"swagger-ui\"></div>\n"
           "<script src=\"/docs/swagger-ui-bundle.js\"></script>\n"
           "<script>SwaggerUIBundle({url: \"" +
           std::string(kOpenApiPath) +
           "\", dom_id: \"#swagger-ui\", deepLinking: true});</script>\n</body>\n</html>\n";
}

std::string redoc_page(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           escape_html(title) + " - ReDoc</title>\n" + kIcon +
           "<style>body { margin: 0; padding: 0; }</style>\n</head>\n<body>\n"
           "<redoc spec-url=\"" +
           std::string(kOpenApiPath) +
           "\"></redoc>\n<script src=\"/redoc/redoc.standalone.js\"></script>\n</body>\n</html>\n";
}

http::Reply file(std::string content_type, std::string_view content) {
    http::Reply reply{200, std::move(content_type), std::string(content), {}};
    // 86400 seconds is one day, so after an upgrade a browser may go on using the old viewer files
    // for that long. The pages and the description are sent without this header.
    reply.headers.emplace_back("Cache-Control", "public, max-age=86400");
    return reply;
}

// An unlisted public page that answers `reply` as it is.
http::RouteSpec page(const char* path, std::function<http::Reply()> reply) {
    // build_openapi skips routes with `listed` false, so the documentation does not describe its
    // own pages.
    return {.method = http::Method::Get,
            .path = path,
            .summary = "API documentation",
            .access = http::Access::public_route(),
            .transaction = http::Transaction::None,
            .handler = [reply = std::move(reply)](http::RouteContext&) -> http::Answer {
                return reply();
            },
            .listed = false};
}

http::Reply html(const std::string& text) {
    return http::Reply{200, "text/html; charset=utf-8", text, {}};
}

}  // namespace

void mount_docs_routes(http::RouteTable& routes, const Settings& settings) {
    http::RouteFamily root(routes, "", "documentation");

    struct Description {
        std::once_flag built;
        std::string text;
    };
    // A std::function needs a copyable handler and a once_flag cannot be copied, so the flag and
    // the text live behind a shared pointer; copies of the handler then share one description.
    auto description = std::make_shared<Description>();
    // Holds `routes` and `settings` by reference, so both must outlive the handler. Simultaneous
    // first requests wait for a single build; if it throws, the next request tries again. Routes
    // added after a successful build do not appear.
    root.add(page(kOpenApiPath, [&routes, &settings, description] {
        std::call_once(description->built, [&] {
            description->text =
                build_openapi(routes, settings.app_name, settings.app_version).dump();
        });
        return http::Reply{200, "application/json", description->text, {}};
    }));
    root.add(page("/docs", [text = swagger_page(settings.app_name)] { return html(text); }));
    root.add(page("/docs/swagger-ui-bundle.js",
                  [] { return file("text/javascript; charset=utf-8", swagger_ui_script()); }));
    root.add(page("/docs/swagger-ui.css",
                  [] { return file("text/css; charset=utf-8", swagger_ui_stylesheet()); }));
    root.add(
        page("/docs/favicon-32x32.png", [] { return file("image/png", swagger_ui_favicon()); }));
    root.add(page("/redoc", [text = redoc_page(settings.app_name)] { return html(text); }));
    root.add(page("/redoc/redoc.standalone.js",
                  [] { return file("text/javascript; charset=utf-8", redoc_script()); }));
    root.add(page("/redoc/logo-mini.svg", [] { return file("image/svg+xml", redoc_logo()); }));
}

}  // namespace teskar::api::docs
