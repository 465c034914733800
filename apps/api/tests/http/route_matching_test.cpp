// How a request finds its route, through the real server on raw sockets: letter case,
// trailing slashes, escapes in fixed segments, empty and dot segments, escaped slashes in
// parameters, query strings and fragments, over-long targets, other methods on a known
// path, the table's order between a fixed segment and a parameter, WebSocket routes, the
// documentation pages and the 404.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/http/route.hpp"
#include "app/http/route_context.hpp"
#include "app/http/route_index.hpp"
#include "support/in_process_server.hpp"
#include "support/raw_tcp.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using api::Json;
namespace http = api::http;

constexpr auto kPatience = 30s;
constexpr const char* kBadPath = "The URL path is not valid percent-encoded UTF-8 text";

// What one request is answered: the status, and the route with its decoded parameters
// (an echo route's answer), or the refusal's detail and Allow.
struct Expected {
    int status;
    std::string route;  // "" for a refusal
    Json parameters = Json::object();
    std::string detail = "";
    std::string allow = "";
};

struct Case {
    std::string method, target;
    Expected expected;
};

std::string request_line(const std::string& method, const std::string& target,
                         const std::string& headers = "") {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
           "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

// An echo route: its name and the path parameters it was given.
http::Route echo(http::Method method, const std::string& path) {
    const std::string name = std::string(http::method_name(method)) + " " + path;
    auto handler = [name](http::RouteContext& ctx) -> http::Answer {
        Json parameters = Json::object();
        for (const auto& [key, value] : ctx.request.path_parameters) parameters[key] = value;
        return Json{{"route", name}, {"parameters", parameters}};
    };
    return {{.method = method,
             .path = path,
             .summary = name,
             .access = http::Access::public_route(),
             .transaction = http::Transaction::None,
             .handler = handler,
             .execution = http::Execution::EventLoop},
            "echo"};
}

// A table with every shape the application's routes take: fixed paths, a fixed segment
// before and after a parameter at the same place, two parameters, the same path under
// several methods, dots in a fixed segment, and WebSocket routes after all others.
http::RouteTable echo_table() {
    using http::Method;
    http::RouteTable table;
    for (auto [method, path] : std::vector<std::pair<Method, std::string>>{
             {Method::Get, "/probe"},
             {Method::Get, "/items"},
             {Method::Post, "/items"},
             {Method::Get, "/items/latest"},
             {Method::Get, "/items/{item_id}"},
             {Method::Patch, "/items/{item_id}"},
             {Method::Delete, "/items/{item_id}"},
             {Method::Get, "/items/special"},
             {Method::Post, "/items/special"},
             {Method::Get, "/items/{item_id}/notes/{note_id}"},
             {Method::Put, "/items/{item_id}/notes/{note_id}"},
             {Method::Get, "/assets/app.min.js"},
         })
        table.add(echo(method, path));
    for (const std::string path : {"/feed", "/items/stream"})
        table.add_socket(
            {.path = path,
             .admit = [](const http::Request&) {},
             .on_open = [](const http::Request&, const std::shared_ptr<http::WebSocket>&) {},
             .on_close = [](const http::WebSocket&) {}});
    return table;
}

void expect_answer(const RawAnswer& answer, const Case& c) {
    SCOPED_TRACE(c.method + " " + c.target.substr(0, 120));
    const Expected& want = c.expected;
    ASSERT_EQ(answer.status(), want.status) << answer.bytes.substr(0, 400);
    EXPECT_EQ(answer.header("allow"), want.allow);
    if (c.method == "HEAD") {
        EXPECT_EQ(answer.body(), "");
        return;
    }
    const Json body = Json::parse(answer.body());
    if (!want.route.empty()) {
        EXPECT_EQ(body.value("route", ""), want.route) << body;
        EXPECT_EQ(body["parameters"], want.parameters) << body;
    } else {
        EXPECT_EQ(body["detail"], want.detail) << body;
    }
}

class RouteMatching : public ::testing::Test {
  protected:
    RouteMatching() { app_.seed(); }

    TestApp app_;
};

class EchoRouteMatching : public RouteMatching {
  protected:
    const http::RouteTable table_ = echo_table();
    InProcessServer server_{table_, app_.context()};
};

TEST_F(EchoRouteMatching, EachTargetFindsItsRouteAndParameters) {
    const std::string item = "GET /items/{item_id}";
    const std::string note = "GET /items/{item_id}/notes/{note_id}";
    const Expected not_found{404, "", {}, "Not Found"};
    const Expected bad_path{400, "", {}, kBadPath};
    auto item_is = [&](const std::string& value) {
        return Expected{200, item, {{"item_id", value}}};
    };
    const std::string long_id(8000, 'x');
    const std::vector<Case> cases = {
        // Fixed paths, in any letter case, with one trailing "/".
        {"GET", "/probe", {200, "GET /probe"}},
        {"GET", "/PROBE", {200, "GET /probe"}},
        {"GET", "/Probe/", {200, "GET /probe"}},
        {"GET", "/probe//", not_found},
        {"GET", "//probe", not_found},
        {"GET", "/probe/x", not_found},
        {"GET", "/prob", not_found},
        {"GET", "/probes", not_found},
        {"GET", "/", not_found},
        // Escapes of unreserved characters stand for them in fixed segments; others do not.
        {"GET", "/%70robe", {200, "GET /probe"}},
        {"GET", "/PRO%62E", {200, "GET /probe"}},
        {"GET", "/%50ROBE", {200, "GET /probe"}},
        {"GET", "/probe%2F", not_found},
        {"GET", "/probe%2f", not_found},
        {"GET", "/probe%20", not_found},
        {"GET", "/assets/app.min.js", {200, "GET /assets/app.min.js"}},
        {"GET", "/assets/app%2Emin.js", {200, "GET /assets/app.min.js"}},
        {"GET", "/assets/appXmin.js", not_found},
        // Dot segments are segments like any other.
        {"GET", "/./probe", not_found},
        {"GET", "/items/../probe", not_found},
        {"GET", "/items/..", item_is("..")},
        {"GET", "/items/%2e%2E", item_is("..")},
        {"GET", "/items/.", item_is(".")},
        // A parameter is one non-empty segment, decoded, letter case kept.
        {"GET", "/items/ABC", item_is("ABC")},
        {"GET", "/ITEMS/abc/", item_is("abc")},
        {"GET", "/items/a%2Fb", item_is("a/b")},
        {"GET", "/items/%2F", item_is("/")},
        {"GET", "/items/a%20b", item_is("a b")},
        // "+" reads as a space, as it does in a query.
        {"GET", "/items/a+b", item_is("a b")},
        {"GET", "/items/%41bc", item_is("Abc")},
        {"GET", "/items/a'b=c@d:e;f,g!h$i&j*k(l)m~n", item_is("a'b=c@d:e;f,g!h$i&j*k(l)m~n")},
        {"GET", "/items/%E6%BC%A2%C3%A9", item_is("漢é")},
        // Bytes outside a segment's characters are refused where a parameter holds them.
        {"GET", "/items/\xC3\xA9", bad_path},
        {"GET", "/items/\xFF", bad_path},
        {"GET", "/prob\xC3\xA9", not_found},
        {"GET", "/%", bad_path},
        {"GET", "/items/" + long_id, item_is(long_id)},
        {"GET", "/items/", {200, "GET /items"}},
        {"GET", "/items//", not_found},
        {"GET", "/items/a/notes/b", {200, note, {{"item_id", "a"}, {"note_id", "b"}}}},
        {"GET", "/Items/A%2FB/NOTES/%C3%A9/", {200, note, {{"item_id", "A/B"}, {"note_id", "é"}}}},
        {"GET", "/items//notes/b", not_found},
        {"GET", "/items/a/notes/", not_found},
        // Escapes that do not decode, or bytes that are not UTF-8, refuse the whole path.
        {"GET", "/items/%FF", bad_path},
        {"GET", "/items/%C3", bad_path},
        {"GET", "/items/%C3x", bad_path},
        {"GET", "/items/%G1", bad_path},
        {"GET", "/items/abc%2", bad_path},
        {"GET", "/pro%ZZbe", bad_path},
        {"DELETE", "/nowhere/%FF", bad_path},
        {"GET", "/items/a%7Bb", item_is("a{b")},
        // The query and a fragment are not part of the path.
        {"GET", "/probe?x=1&y=%2F", {200, "GET /probe"}},
        {"GET", "/items/abc?item_id=other", item_is("abc")},
        {"GET", "/probe?", {200, "GET /probe"}},
        {"GET", "/items/a%3Fb?c", item_is("a?b")},
        {"GET", "/probe#part", {200, "GET /probe"}},
        {"GET",
         "/probe?x=%ZZ",
         {400, "", {}, "The query string is not valid percent-encoded text"}},
        // In table order: a fixed segment declared first wins for its method, one declared
        // after a parameter is reached only by a method the parameter's routes lack.
        {"GET", "/items/latest", {200, "GET /items/latest"}},
        {"GET", "/items/LATEST", {200, "GET /items/latest"}},
        {"PATCH", "/items/latest", {200, "PATCH /items/{item_id}", {{"item_id", "latest"}}}},
        {"GET", "/items/special", item_is("special")},
        {"POST", "/items/special", {200, "POST /items/special"}},
        // WebSocket routes come after every other route.
        {"GET", "/items/stream", item_is("stream")},
        {"GET", "/feed", {400, "", {}, "Expected a WebSocket upgrade"}},
        {"GET", "/FEED/", {400, "", {}, "Expected a WebSocket upgrade"}},
        // Other methods on a known path: 405 naming the methods of every route whose path
        // matches; HEAD answers where GET does.
        {"POST", "/probe", {405, "", {}, "Method Not Allowed", "GET, HEAD"}},
        {"OPTIONS", "/probe", {405, "", {}, "Method Not Allowed", "GET, HEAD"}},
        {"PROPFIND", "/probe", {405, "", {}, "Method Not Allowed", "GET, HEAD"}},
        {"PUT", "/items", {405, "", {}, "Method Not Allowed", "GET, HEAD, POST"}},
        {"PUT", "/items/abc", {405, "", {}, "Method Not Allowed", "GET, HEAD, PATCH, DELETE"}},
        {"PUT", "/items/latest", {405, "", {}, "Method Not Allowed", "GET, HEAD, PATCH, DELETE"}},
        {"PUT",
         "/items/special",
         {405, "", {}, "Method Not Allowed", "GET, HEAD, POST, PATCH, DELETE"}},
        {"POST", "/items/a/notes/b", {405, "", {}, "Method Not Allowed", "GET, HEAD, PUT"}},
        {"POST", "/feed", {405, "", {}, "Method Not Allowed", "GET"}},
        {"HEAD", "/feed", {405, "", {}, "", "GET"}},
        {"PATCH", "/items/stream", {200, "PATCH /items/{item_id}", {{"item_id", "stream"}}}},
        {"HEAD", "/probe", {200, ""}},
        {"HEAD", "/Items/abc/", {200, ""}},
        {"HEAD", "/nowhere", {404, ""}},
        {"DELETE", "/nowhere", not_found},
        {"POST", "/probe/x", not_found},
    };
    for (const Case& c : cases) {
        const RawAnswer answer =
            raw_exchange(server_.port(), request_line(c.method, c.target), kPatience);
        expect_answer(answer, c);
    }
}

// A HEAD's answer carries the head of its GET's, Content-Length included.
TEST_F(EchoRouteMatching, HeadAnswersWithTheHeadOfTheGetItMatches) {
    for (const char* target : {"/probe", "/ITEMS/a%2Fb/", "/items/a/notes/b"}) {
        SCOPED_TRACE(target);
        const RawAnswer get = raw_exchange(server_.port(), request_line("GET", target), kPatience);
        const RawAnswer head =
            raw_exchange(server_.port(), request_line("HEAD", target), kPatience);
        ASSERT_EQ(get.status(), 200) << get.bytes;
        EXPECT_EQ(head.status(), 200) << head.bytes;
        EXPECT_EQ(head.header("content-length"), std::to_string(get.body().size()));
        EXPECT_EQ(head.body(), "");
    }
}

// Targets past the bound are refused before any route is looked for.
TEST_F(EchoRouteMatching, OverlongTargetsAre414) {
    for (const std::string& target : std::vector<std::string>{"/items/" + std::string(9000, 'x'),
                                                              "/probe?q=" + std::string(9000, 'q'),
                                                              "/" + std::string(9000, '%')}) {
        const RawAnswer answer =
            raw_exchange(server_.port(), request_line("GET", target), kPatience);
        EXPECT_EQ(answer.status(), 414) << answer.bytes.substr(0, 300);
        EXPECT_EQ(answer.body(), R"({"detail":"The request URL is too long"})");
    }
    // Many segments match no route, however many there are.
    std::string deep;
    for (int i = 0; i < 2000; ++i) deep += "/a";
    const RawAnswer answer = raw_exchange(server_.port(), request_line("GET", deep), kPatience);
    EXPECT_EQ(answer.status(), 404) << answer.bytes.substr(0, 300);
}

// A declared path the matcher cannot read stops the start instead of never matching.
TEST(RouteIndexPaths, PathsItCannotMatchAreRefusedWhenTheTableIsRead) {
    for (const std::string path : {"items", "/items//notes", "/items/", "/items/x{item_id}",
                                   "/items/{item_id}.json", "/items/{1st}", "/items/{}"}) {
        SCOPED_TRACE(path);
        http::RouteTable table;
        table.add(echo(http::Method::Get, path));
        EXPECT_THROW(http::RouteIndex{table}, std::logic_error);
    }
    http::RouteTable table;
    table.add(echo(http::Method::Get, "/items/{item_id}/notes/{note_2}"));
    const http::RouteIndex index(table);
    const auto match = index.find("GET", "/items/a/notes/b");
    ASSERT_NE(match.route, nullptr);
    EXPECT_EQ(match.parameters, (http::PathParameters{{"item_id", "a"}, {"note_2", "b"}}));
}

// The application's own table: the probes, the documentation pages, the WebSocket route,
// the 404, and the places where one family's fixed segment meets a parameter.
class AppRouteMatching : public RouteMatching {
  protected:
    std::string bearer(const std::string& who) const {
        return "Authorization: Bearer " + app_.token_for(who, who) + "\r\n";
    }
    RawAnswer ask(const std::string& method, const std::string& target,
                  const std::string& who = "") const {
        return raw_exchange(server_.port(),
                            request_line(method, target, who.empty() ? "" : bearer(who)),
                            kPatience);
    }

    InProcessServer server_{app_.application().routes(), app_.context()};
};

TEST_F(AppRouteMatching, ProbesAndDocumentationPages) {
    const std::string health =
        R"({"status":"ok","service":"Y.M.I.R. FOLM Local Hub API","version":"1.0.0"})";
    for (const char* target : {"/health", "/HEALTH", "/Health/", "/%68ealth", "/health?x=1",
                               "http://127.0.0.1/health"}) {
        SCOPED_TRACE(target);
        const RawAnswer answer = ask("GET", target);
        EXPECT_EQ(answer.status(), 200) << answer.bytes.substr(0, 300);
        EXPECT_EQ(answer.body(), health);
    }
    for (const char* target :
         {"/health%2F", "/health/x", "//health", "/healthz", "/api/v1/health"}) {
        SCOPED_TRACE(target);
        const RawAnswer answer = ask("GET", target);
        EXPECT_EQ(answer.status(), 404) << answer.bytes.substr(0, 300);
        EXPECT_EQ(answer.body(), R"({"detail":"Not Found"})");
    }
    struct Page {
        std::string target, content_type;
    };
    for (const Page& page : std::vector<Page>{
             {"/docs", "text/html; charset=utf-8"},
             {"/DOCS/", "text/html; charset=utf-8"},
             {"/redoc", "text/html; charset=utf-8"},
             {"/openapi.json", "application/json"},
             {"/OpenAPI%2Ejson", "application/json"},
             {"/docs/swagger-ui.css", "text/css; charset=utf-8"},
         }) {
        SCOPED_TRACE(page.target);
        const RawAnswer answer = ask("GET", page.target);
        EXPECT_EQ(answer.status(), 200) << answer.bytes.substr(0, 300);
        EXPECT_EQ(answer.header("content-type"), page.content_type);
    }
    EXPECT_EQ(ask("GET", "/openapiXjson").status(), 404);
    const RawAnswer post = ask("POST", "/docs");
    EXPECT_EQ(post.status(), 405);
    EXPECT_EQ(post.header("allow"), "GET, HEAD");
}

TEST_F(AppRouteMatching, TheOperationsSocket) {
    for (const char* target : {"/api/v1/ws/operations", "/API/V1/WS/Operations/"}) {
        const RawAnswer answer = ask("GET", target);
        EXPECT_EQ(answer.status(), 400) << answer.bytes.substr(0, 300);
        EXPECT_EQ(answer.body(), R"({"detail":"Expected a WebSocket upgrade"})");
    }
    const RawAnswer head = ask("HEAD", "/api/v1/ws/operations");
    EXPECT_EQ(head.status(), 405);
    EXPECT_EQ(head.header("allow"), "GET");

    const std::string token = app_.token_for("dispatcher", "dispatcher");
    TcpConnection client(server_.port());
    ASSERT_TRUE(client.send_all("GET /api/v1/WS/operations/?token=" + token +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Upgrade\r\n"
                                "Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n"));
    const std::string head_of_upgrade = client.read_until("\r\n\r\n", kPatience);
    EXPECT_TRUE(head_of_upgrade.starts_with("HTTP/1.1 101 ")) << head_of_upgrade;
    // The greeting names the token's user.
    EXPECT_NE(client.read_until("dispatcher", kPatience), "");
}

TEST_F(AppRouteMatching, FixedSegmentsBesideParametersInTheFamilies) {
    struct AppCase {
        std::string method, target, who;
        int status;
        std::string body_part, allow = "";
    };
    const std::vector<AppCase> cases = {
        {"GET", "/api/v1/mobile/sos/active", "dispatcher", 200, "["},
        {"GET", "/api/v1/mobile/sos/SOS-NOPE", "dispatcher", 404, "\"detail\""},
        {"POST", "/api/v1/mobile/sos/active", "dispatcher", 405, "Method Not Allowed", "GET, HEAD"},
        {"GET", "/api/v1/roster/settings", "manager", 200, "early_check_in_minutes"},
        // The shift's route, which wants a body.
        {"PATCH", "/api/v1/roster/settings", "manager", 422, "Field required"},
        {"DELETE", "/api/v1/roster/settings", "manager", 405, "Method Not Allowed",
         "GET, HEAD, PUT, PATCH"},
        {"GET", "/api/v1/dispatch/export/audit", "dispatcher", 404, "\"detail\""},
        {"GET", "/api/v1/reports/RPT%2F1", "manager", 404, "\"detail\""},
        {"PATCH", "/api/v1/users/%FF", "admin", 400, kBadPath},
        {"GET", "/api/v1/users/someone", "admin", 405, "Method Not Allowed", "PATCH"},
        {"GET", "/api/v1/nothing", "admin", 404, R"({"detail":"Not Found"})"},
        {"GET", "/api/v1/auth/me", "", 401, "Not authenticated"},
        {"GET", "/API/v1/Auth/Me/", "staff", 200, R"("username":"staff")"},
    };
    for (const AppCase& c : cases) {
        SCOPED_TRACE(c.method + " " + c.target);
        const RawAnswer answer = ask(c.method, c.target, c.who);
        EXPECT_EQ(answer.status(), c.status) << answer.bytes.substr(0, 300);
        EXPECT_NE(answer.body().find(c.body_part), std::string::npos)
            << answer.body().substr(0, 300);
        EXPECT_EQ(answer.header("allow"), c.allow);
    }
}

}  // namespace
}  // namespace teskar::test
