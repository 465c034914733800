// HTTP/1.1 as clients nobody on this project wrote speak it (raw sockets, curl, Python's
// requests and http.client), through the real server on a loopback port, on SQLite and
// PostgreSQL: pipelined requests, HEAD, 405's Allow, "Expect: 100-continue", the
// sign-in form's characters, malformed heads and absolute-form targets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/backend_fixtures.hpp"
#include "support/http_clients.hpp"
#include "support/in_process_server.hpp"
#include "support/raw_tcp.hpp"
#include "support/report_fixture.hpp"
#include "support/system_fixture.hpp"
#include "support/temp_dir.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using api::Json;

constexpr const char* kReport = "RPT-20260301-0000H001";
constexpr std::size_t kMebibyte = 1024 * 1024;
constexpr auto kPatience = 60s;

class HttpProtocol : public SeededAppTest {
  protected:
    void SetUp() override {
        SeededAppTest::SetUp();
        if (!app_) return;
        server_.emplace(app_->application().routes(), app_->context());
    }

    int port() const { return server_->port(); }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port()) + path;
    }
    std::string token(const std::string& who) const { return app_->token_for(who, who); }
    std::string bearer(const std::string& who) const {
        return "Authorization: Bearer " + token(who) + "\r\n";
    }

    Json python(const Json& job) const { return python_clients(port(), job); }

    std::optional<InProcessServer> server_;
};

std::string post(const std::string& path, const std::string& headers, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
           "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

std::string get(const std::string& path, const std::string& headers = "") {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

// Requests of every kind the loop and the workers answer, sent back to back on one
// connection: each is answered once, in order, and the connection goes on.
TEST_P(HttpProtocol, PipelinedRequestsAreAnsweredInOrderEachOnce) {
    struct Expected {
        int status;
        std::string in_body;
    };
    auto sites = [&] { return app_->call_json("GET", "/api/v1/sites", token("manager")).size(); };
    const std::size_t sites_before = sites();
    std::size_t created = 0;
    for (const std::size_t count : {1, 2, 3, 10, 100}) {
        SCOPED_TRACE(std::to_string(count) + " requests");
        std::string requests;
        std::vector<Expected> expected;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string name =
                "Pipelined site " + std::to_string(count) + "-" + std::to_string(i);
            switch (i % 4) {
                case 0:
                    requests += get("/health");
                    expected.push_back({200, R"("status":"ok")"});
                    break;
                case 1:
                    requests +=
                        post("/api/v1/sites", bearer("manager"), Json{{"name", name}}.dump());
                    expected.push_back({201, "\"" + name + "\""});
                    ++created;
                    break;
                case 2:
                    requests += get("/api/v1/auth/me", bearer("staff"));
                    expected.push_back({200, R"("username":"staff")"});
                    break;
                default:
                    requests += post("/api/v1/sites", bearer("manager"), R"({"name":"x"})");
                    expected.push_back({422, "string_too_short"});
            }
        }
        TcpConnection client(port());
        ASSERT_TRUE(client.send_all(requests));
        const std::vector<RawAnswer> answers = client.read_answers(count, kPatience);
        ASSERT_EQ(answers.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            SCOPED_TRACE("answer " + std::to_string(i));
            EXPECT_EQ(answers[i].status(), expected[i].status) << answers[i].bytes.substr(0, 300);
            EXPECT_NE(answers[i].body().find(expected[i].in_body), std::string::npos)
                << answers[i].body().substr(0, 300);
        }
        // A stray or repeated answer would come before this one.
        const std::string after = "After " + std::to_string(count);
        ASSERT_TRUE(client.send_all(
            post("/api/v1/sites", bearer("manager"), Json{{"name", after}}.dump())));
        const std::vector<RawAnswer> next = client.read_answers(1, kPatience);
        ASSERT_EQ(next.size(), 1u);
        EXPECT_EQ(next[0].status(), 201);
        EXPECT_NE(next[0].body().find(after), std::string::npos) << next[0].body();
        ++created;
    }
    EXPECT_EQ(sites(), sites_before + created);
}

// HEAD runs the GET's route: the same status and headers, Content-Length included (a
// download's is its file's size), and no body, so the connection goes on.
TEST_P(HttpProtocol, HeadAnswersTheHeadersOfGetWithoutBody) {
    add_report(*app_, kReport, "staff");
    const std::string evidence_bytes(300 * 1024, 'e');
    const auto evidence =
        add_evidence(*app_, kReport, "gate-log.txt", evidence_bytes, "text/plain");
    const std::string download =
        "/api/v1/reports/" + std::string(kReport) + "/evidence/" + std::to_string(evidence.id);
    const Json answers = python(
        {{"get_then_head", {"/health", "/api/v1/sites", "/api/v1/reports/export/csv", download}},
         {"token", token("manager")}});
    ASSERT_EQ(answers.size(), 4u);
    for (const Json& answer : answers) {
        SCOPED_TRACE(answer["path"].get<std::string>());
        const Json& got = answer["get"];
        const Json& head = answer["head"];
        ASSERT_EQ(got["status"], 200) << got["body"];
        EXPECT_EQ(head["status"], 200);
        EXPECT_EQ(head["headers"], got["headers"]);
        EXPECT_EQ(head["body_length"], 0);
        EXPECT_EQ(answer["again"]["status"], 200);
        EXPECT_EQ(answer["again"]["body_length"], got["body_length"]);
    }
    EXPECT_EQ(answers[3]["get"]["body_length"], evidence_bytes.size());
    const Json& download_headers = answers[3]["head"]["headers"];
    EXPECT_NE(std::find(download_headers.begin(), download_headers.end(),
                        Json::array({"Content-Length", std::to_string(evidence_bytes.size())})),
              download_headers.end())
        << download_headers;

    // On the wire: HEAD's answer ends with its head, also for a refusal.
    TcpConnection client(port());
    ASSERT_TRUE(
        client.send_all("HEAD /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                        "HEAD /nothing/here HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" +
                        get("/health")));
    const std::vector<RawAnswer> wire = client.read_answers(3, kPatience, {true, true, false});
    ASSERT_EQ(wire.size(), 3u);
    EXPECT_EQ(wire[0].status(), 200);
    EXPECT_EQ(wire[0].body(), "");
    EXPECT_EQ(wire[1].status(), 404);
    EXPECT_EQ(wire[1].header("content-length"), "22");
    EXPECT_EQ(wire[1].body(), "");
    EXPECT_EQ(wire[2].status(), 200);
    EXPECT_EQ(wire[2].header("content-length"), wire[0].header("content-length"));
    EXPECT_NE(wire[2].body().find(R"("status":"ok")"), std::string::npos) << wire[2].bytes;
}

// A client that waits for "100 Continue" gets it once the head is acceptable, or the
// final refusal at once, before it sends any of the body.
TEST_P(HttpProtocol, ExpectContinueIsAnsweredFromTheHead) {
    add_report(*app_, kReport, "staff");
    const std::string upload = "/api/v1/reports/" + std::string(kReport) + "/evidence";
    const ReportState before = report_state(*app_, kReport);

    const TempDir folder;
    write_file(folder / "night-log.txt", std::string(5 * kMebibyte, 'n'));
    // curl sends "Expect: 100-continue" with a body this large and waits for the answer
    // until the timeout (1 s by default; long here, so that only the 100 lets it go on).
    auto curl = [&](const std::string& token) {
        return shell(
                   "curl -sS -v --expect100-timeout 600 -o /dev/null -w 'RESULT %{http_code} "
                   "%{size_upload}\\n' -H 'Authorization: Bearer " +
                   token + "' -F 'files=@" + (folder / "night-log.txt").string() +
                   ";type=text/plain' " + url(upload))
            .first;
    };
    const std::string accepted = curl(token("staff"));
    EXPECT_NE(accepted.find("< HTTP/1.1 100 Continue"), std::string::npos) << accepted;
    EXPECT_NE(accepted.find("RESULT 201 "), std::string::npos) << accepted;
    EXPECT_EQ(report_state(*app_, kReport).photos, before.photos + 1);

    const std::string refused = curl("not-a-token");
    EXPECT_EQ(refused.find("100 Continue"), std::string::npos) << refused;
    EXPECT_NE(refused.find("RESULT 401 0\n"), std::string::npos) << refused;

    // The head alone, on a raw socket: the body is never sent.
    const std::string length = "Content-Length: " + std::to_string(5 * kMebibyte) + "\r\n";
    // Within the bound of a JSON body, which a path without route has.
    const std::string small = "Content-Length: 900\r\n";
    auto head = [&](const std::string& method, const std::string& path, const std::string& host,
                    const std::string& headers) {
        return method + " " + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + headers +
               "Content-Type: multipart/form-data; boundary=x\r\nExpect: 100-continue\r\n\r\n";
    };
    struct Case {
        std::string name, request;
        int status;
        std::string detail, header, value;  // a header the refusal carries
    };
    const std::vector<Case> cases = {
        {"a bad token",
         head("POST", upload, "127.0.0.1", "Authorization: Bearer x.y.z\r\n" + length), 401,
         "Could not validate credentials", "www-authenticate", "Bearer"},
        {"no token", head("POST", upload, "127.0.0.1", length), 401, "Not authenticated",
         "www-authenticate", "Bearer"},
        {"no route", head("POST", "/api/v1/nothing", "127.0.0.1", bearer("staff") + small), 404,
         "Not Found", "", ""},
        {"another method", head("PUT", upload, "127.0.0.1", bearer("staff") + small), 405,
         "Method Not Allowed", "allow", "POST"},
        {"too large",
         head("POST", upload, "127.0.0.1",
              bearer("staff") + "Content-Length: " + std::to_string(200 * kMebibyte) + "\r\n"),
         413, "The request body is too large", "", ""},
        {"an untrusted host", head("POST", upload, "evil.example", bearer("staff") + length), 400,
         "Invalid host header", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RawAnswer answer = raw_exchange(port(), c.request, kPatience);
        EXPECT_EQ(answer.status(), c.status) << answer.bytes.substr(0, 300);
        EXPECT_EQ(answer.body(), Json({{"detail", c.detail}}).dump());
        EXPECT_EQ(answer.header("connection"), "close");
        if (!c.header.empty()) {
            EXPECT_EQ(answer.header(c.header), c.value);
        }
    }

    // Accepted: the interim answer alone, then the final one once the body came.
    const FormBody form = form_body({{"round.txt", "text/plain", "all quiet"}});
    TcpConnection client(port());
    ASSERT_TRUE(client.send_all(
        "POST " + upload + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + bearer("staff") +
        form.headers[0].first + ": " + form.headers[0].second + "\r\nContent-Length: " +
        std::to_string(form.body.size()) + "\r\nExpect: 100-continue\r\n\r\n"));
    EXPECT_EQ(client.read_until("\r\n\r\n", kPatience), "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE(client.send_all(form.body));
    const std::vector<RawAnswer> final_answer = client.read_answers(1, kPatience);
    ASSERT_EQ(final_answer.size(), 1u);
    EXPECT_EQ(final_answer[0].status(), 201) << final_answer[0].bytes.substr(0, 300);
    EXPECT_EQ(report_state(*app_, kReport).photos, before.photos + 2);
}

// The sign-in form as browsers, Python and the documentation page send it: only "&",
// "=", "+" and "%XX" mean something; every other character stands for itself.
TEST_P(HttpProtocol, TheSignInFormTakesEveryCharacterAsItStands) {
    const std::vector<std::string> characters = {"!", "~", "'", "(", ")", "*", ":", "@",
                                                 "$", ",", ";", "/", "?", "é", "漢"};
    std::vector<std::string> passwords;
    for (const std::string& c : characters) passwords.push_back("night" + c + "shift" + c);
    passwords.push_back("all of !~'()*:@$,;/?é漢");
    Json entries = Json::array();
    for (std::size_t i = 0; i < passwords.size(); ++i) {
        const std::string username = "form.user." + std::to_string(i);
        const auto created = app_->call(
            "POST", "/api/v1/users", token("admin"),
            Json{{"username", username}, {"password", passwords[i]}, {"must_reset_password", false}}
                .dump());
        ASSERT_EQ(created.status, 201) << created.body;
        for (const bool encoded : {true, false})
            entries.push_back(
                {{"username", username}, {"password", passwords[i]}, {"encoded", encoded}});
    }
    // A "+" written raw stands for a space; a wrong password stays wrong.
    entries.push_back({{"username", "form.user.15"},
                       {"password", "all+of+!~'()*:@$,;/?é漢"},
                       {"encoded", false}});
    entries.push_back(
        {{"username", "form.user.0"}, {"password", "night!shift"}, {"encoded", false}});
    const Json answers = python({{"sign_in", entries}});
    ASSERT_EQ(answers.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].dump());
        const bool wrong = i + 1 == entries.size();
        EXPECT_EQ(answers[i]["status"], wrong ? 401 : 200);
        if (!wrong) {
            EXPECT_EQ(answers[i]["token_type"], "bearer");
        }
    }
}

// A target in absolute form is read as its path, its authority the host.
TEST_P(HttpProtocol, AbsoluteFormTargetsAreServed) {
    const std::string authority = "http://127.0.0.1:" + std::to_string(port());
    const Json answers = python(
        {{"absolute",
          {authority + "/health", authority + "/api/v1/auth/me",
           "HTTP://127.0.0.1:" + std::to_string(port()) + "/api/v1/sites?include_inactive=true",
           "http://evil.example/health"}},
         {"token", token("staff")}});
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[0]["status"], 200) << answers[0]["body"];
    EXPECT_EQ(answers[1]["status"], 200) << answers[1]["body"];
    EXPECT_EQ(Json::parse(answers[1]["body"].get<std::string>())["username"], "staff");
    EXPECT_EQ(answers[2]["status"], 200) << answers[2]["body"];
    EXPECT_EQ(answers[3]["status"], 400);
    EXPECT_EQ(answers[3]["body"], R"({"detail":"Invalid host header"})");
    // The Host header sent beside it does not count.
    const RawAnswer raw = raw_exchange(
        port(),
        "GET " + authority + "/health HTTP/1.1\r\nHost: evil.example\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(raw.status(), 200) << raw.bytes;
}

TESKAR_ON_BOTH_BACKENDS(Backends, HttpProtocol);

// What no route's database is asked about: the router's 405 and heads the server
// refuses before any route runs.
class HttpHeads : public ::testing::Test {
  protected:
    HttpHeads() { app_.seed(); }

    TestApp app_;
    InProcessServer server_{app_.application().routes(), app_.context()};
};

TEST_F(HttpHeads, EveryMethodNotAllowedNamesTheAllowedOnes) {
    const std::string evidence = "/api/v1/reports/RPT-1/evidence/7";
    struct Case {
        std::string method, path, allow;
    };
    const std::vector<Case> cases = {
        {"DELETE", "/health", "GET, HEAD"},       {"POST", "/Health/", "GET, HEAD"},
        {"PUT", "/api/v1/auth/token", "POST"},    {"HEAD", "/api/v1/auth/token", "POST"},
        {"POST", evidence, "GET, HEAD, DELETE"},  {"PATCH", "/api/v1/sites", "GET, HEAD, POST"},
        {"POST", "/api/v1/ws/operations", "GET"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path);
        TcpConnection client(server_.port());
        ASSERT_TRUE(client.send_all(c.method + " " + c.path +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n"));
        const std::vector<RawAnswer> answers =
            client.read_answers(1, kPatience, {c.method == "HEAD"});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].status(), 405) << answers[0].bytes;
        EXPECT_EQ(answers[0].header("allow"), c.allow);
        EXPECT_EQ(answers[0].body(),
                  c.method == "HEAD" ? "" : R"({"detail":"Method Not Allowed"})");
    }
}

// The parser knows each method by its exact spelling in capitals and refuses any other
// request line before a request begins: each is answered 400 before the close, on a new
// connection or after an answered request, with its body (sent whole before reading)
// read and dropped. A method the parser knows but no route takes stays 405.
TEST_F(HttpHeads, RequestLinesTheParserRefusesAreAnswered) {
    const std::string unreadable = R"({"detail":"The request is not valid HTTP/1.1"})";
    const std::string body(kMebibyte, 'x');
    struct Case {
        std::string name, request;
    };
    std::vector<Case> cases;
    for (const std::string method : {"get", "put", "gEt", "GETX", "BREW", "FETCH", "ZAP", "1GET"})
        cases.push_back({method, method + " /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"});
    cases.push_back({"post with a body of 1 MiB",
                     "post /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\n\r\n" + body});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RawAnswer answer = raw_exchange(server_.port(), c.request, kPatience);
        EXPECT_EQ(answer.status(), 400) << answer.bytes.substr(0, 300);
        EXPECT_EQ(answer.header("connection"), "close");
        EXPECT_EQ(answer.body(), unreadable);
    }

    // The same once a request was answered on the connection.
    TcpConnection client(server_.port());
    ASSERT_TRUE(client.send_all(get("/health")));
    ASSERT_EQ(client.read_answers(1, kPatience).at(0).status(), 200);
    ASSERT_TRUE(client.send_all("get /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    const RawAnswer after{client.read_until_closed(kPatience)};
    EXPECT_EQ(after.status(), 400) << after.bytes;
    EXPECT_EQ(after.body(), unreadable);

    const RawAnswer known = raw_exchange(
        server_.port(), "PROPFIND /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
        kPatience);
    EXPECT_EQ(known.status(), 405) << known.bytes;
    EXPECT_EQ(known.header("allow"), "GET, HEAD");
}

TEST_F(HttpHeads, MalformedHeadsAre400AndEndTheConnection) {
    const std::string malformed = R"({"detail":"The request has a malformed header field"})";
    const std::string login = "POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    struct Case {
        std::string name, request;
        int status;
        std::string body;  // "" for a 200
    };
    const std::vector<Case> cases = {
        {"space before the colon", get("/health", "X-Test : a\r\n"), 400, malformed},
        {"space inside the name", get("/health", "X Test: a\r\n"), 400, malformed},
        {"tab before the colon", get("/health", "X-Test\t: a\r\n"), 400, malformed},
        {"tab inside the name", get("/health", "X\tTest: a\r\n"), 400, malformed},
        {"Content-Length with chunked",
         login + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400,
         R"({"detail":"The request gives its body's length twice: Content-Length repeated or beside Transfer-Encoding"})"},
        {"a Transfer-Encoding other than chunked", login + "Transfer-Encoding: gzip\r\n\r\nabc",
         400, R"({"detail":"The request's Transfer-Encoding does not end in chunked"})"},
        {"a well-formed field", get("/health", "X-Test: a b\r\nConnection: close\r\n"), 200, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RawAnswer answer = raw_exchange(server_.port(), c.request, kPatience);
        EXPECT_EQ(answer.status(), c.status) << answer.bytes.substr(0, 300);
        EXPECT_EQ(answer.header("connection"), "close");
        if (!c.body.empty()) {
            EXPECT_EQ(answer.body(), c.body);
        }
    }
    EXPECT_EQ(raw_exchange(server_.port(), get("/health", "Connection: close\r\n")).status(), 200);
}

}  // namespace
}  // namespace teskar::test
