// Requests beyond the service's bounds, sent byte by byte as a careless or hostile
// client would: each gets its status and a detail before the connection closes, or,
// where the HTTP parser refuses before anything can be answered, the connection closes
// and the service goes on.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/http_client.hpp"
#include "support/raw_tcp.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMebibyte = 1024 * 1024;
// A JSON body, such as the sign-in's.
constexpr std::size_t kBodyLimit = kMebibyte;
// MAX_UPLOAD_MB=1: five files of 1 MiB and 1 MiB of form, 6 MiB.
constexpr std::size_t kUploadLimit = 6 * kMebibyte;

class HttpLimits : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        temp_ = new TempDir();
        service_ = new ServiceProcess({*temp_ / "data", 0, {{"MAX_UPLOAD_MB", "1"}}, false});
        ASSERT_TRUE(service_->wait_until_healthy()) << service_->standard_error();
    }
    static void TearDownTestSuite() {
        delete service_;
        delete temp_;
    }

    static RawAnswer exchange(const std::string& request) {
        return raw_exchange(service_->port(), request);
    }
    static void expect_alive() {
        EXPECT_EQ(http_get(service_->url("/health")).status, 200)
            << "the service stopped answering";
    }

    static TempDir* temp_;
    static ServiceProcess* service_;
};
TempDir* HttpLimits::temp_ = nullptr;
ServiceProcess* HttpLimits::service_ = nullptr;

std::string get(const std::string& target, const std::string& headers = "") {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
           "Connection: close\r\n\r\n";
}

std::string fields(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "X-Field-" + std::to_string(i) + ": v\r\n";
    return text;
}

std::string login_head(const std::string& length_headers) {
    return "POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
           "application/json\r\n" +
           length_headers + "\r\n";
}

// `size` bytes of a chunked body, in chunks of 64 KiB, then the last chunk.
std::string chunked(std::size_t size) {
    std::string body;
    const std::string chunk(64 * 1024, 'x');
    for (std::size_t sent = 0; sent < size; sent += chunk.size())
        body += "10000\r\n" + chunk + "\r\n";
    return body + "0\r\n\r\n";
}

TEST_F(HttpLimits, OverLimitRequestsAreAnsweredBeforeTheConnectionCloses) {
    struct Case {
        std::string name;
        std::string request;
        int status;
        std::string detail;
    };
    const std::vector<Case> cases = {
        {"URL of 9,000 bytes", get("/health?q=" + std::string(9000, 'a')), 414,
         "The request URL is too long"},
        {"URL of 200,000 bytes", get("/health?q=" + std::string(200'000, 'a')), 414,
         "The request URL is too long"},
        {"150 header fields", get("/health", fields(150)), 431,
         "The request has too many or too large header fields"},
        {"a header value of 10,000 bytes",
         get("/health", "X-Big: " + std::string(10'000, 'v') + "\r\n"), 431,
         "The request has too many or too large header fields"},
        {"a header name of 300 bytes", get("/health", "X-" + std::string(300, 'n') + ": v\r\n"),
         431, "The request has too many or too large header fields"},
        // Answered from the headers alone: the body is never sent.
        {"Content-Length over the limit",
         login_head("Content-Length: " + std::to_string(kBodyLimit + 1) + "\r\n"), 413,
         "The request body is too large"},
        {"Content-Length of 100 GB", login_head("Content-Length: 100000000000\r\n"), 413,
         "The request body is too large"},
        {"an upload over its limit",
         "POST /api/v1/reports/RPT-1/evidence HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
         "multipart/form-data; boundary=x\r\nContent-Length: " +
             std::to_string(kUploadLimit + 1) + "\r\n\r\n",
         413, "The request body is too large"},
        {"chunked body over the limit",
         login_head("Transfer-Encoding: chunked\r\n") + chunked(kBodyLimit + 64 * 1024), 413,
         "The request body is too large"},
        {"two Host headers", get("/health", "Host: localhost\r\n"), 400,
         "The request has more than one Host header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RawAnswer answer = exchange(c.request);
        EXPECT_EQ(answer.status(), c.status) << answer.bytes.substr(0, 200);
        EXPECT_EQ(answer.header("Connection"), "close");
        EXPECT_EQ(answer.header("Content-Type"), "application/json");
        EXPECT_EQ(answer.body(), nlohmann::json({{"detail", c.detail}}).dump());
        expect_alive();
    }
}

TEST_F(HttpLimits, RequestsAtTheLimitsAreServed) {
    struct Case {
        std::string name;
        std::string request;
        int status;
    };
    const std::string body(kBodyLimit, ' ');
    const std::vector<Case> cases = {
        {"URL of 8,000 bytes", get("/health?q=" + std::string(8000, 'a')), 200},
        {"98 more header fields", get("/health", fields(98)), 200},
        {"a header value of 8,000 bytes",
         get("/health", "X-Big: " + std::string(8000, 'v') + "\r\n"), 200},
        // Blank up to the limit, so no JSON at all: refused by the route, not the server.
        {"body of exactly the limit",
         login_head("Content-Length: " + std::to_string(kBodyLimit) + "\r\nConnection: close\r\n") +
             body,
         422},
        // Refused from its head (no token); the body sent meanwhile is read and dropped.
        {"upload of exactly the upload limit",
         "POST /api/v1/reports/RPT-1/evidence HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
         "multipart/form-data; boundary=x\r\nConnection: close\r\nContent-Length: " +
             std::to_string(kUploadLimit) + "\r\n\r\n" + std::string(kUploadLimit, ' '),
         401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exchange(c.request).status(), c.status);
    }
}

// RESTinio hands a request to the service only once the parser accepted its head. A
// Content-Length the parser rejects, and a head larger than the parser reads, are
// answered and end the connection; the service itself goes on.
TEST_F(HttpLimits, HeadsTheParserRefusesAreAnsweredAndCloseTheConnection) {
    const std::string unreadable = R"({"detail":"The request is not valid HTTP/1.1"})";
    struct Case {
        std::string name, request;
        int status;
        std::string body;
    };
    const std::vector<Case> cases = {
        {"negative Content-Length", login_head("Content-Length: -1\r\n"), 400, unreadable},
        {"Content-Length beyond 64 bits", login_head("Content-Length: 99999999999999999999999\r\n"),
         400, unreadable},
        {"repeated Content-Length", login_head("Content-Length: 2\r\nContent-Length: 2\r\n") + "{}",
         400,
         R"({"detail":"The request gives its body's length twice: Content-Length repeated or beside Transfer-Encoding"})"},
        {"head of 2 MiB", get("/health", "X-Big: " + std::string(2 * kMebibyte, 'v') + "\r\n"), 431,
         R"({"detail":"The request has too many or too large header fields"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RawAnswer answer = exchange(c.request);
        EXPECT_EQ(answer.status(), c.status) << answer.bytes.substr(0, 200);
        EXPECT_EQ(answer.header("connection"), "close");
        EXPECT_EQ(answer.body(), c.body);
        expect_alive();
    }
}

}  // namespace
}  // namespace teskar::test
