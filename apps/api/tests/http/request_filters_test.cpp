/*
 * Runs a real service process and checks, over HTTP, how it answers requests by their host, path,
 * method and origin. The fixture's tests share one process and one data directory, set up before
 * the first of them and torn down after the last. The two settings tests at the end each start a
 * process of their own, since the environment is fixed when the process is constructed.
 */
#include <gtest/gtest.h>

#include "support/http_client.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

// One service for the whole suite: these tests only read.
class RequestFilters : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        temp_ = new TempDir();
        service_ = new ServiceProcess({*temp_ / "data", 0, {}, false});
        ASSERT_TRUE(service_->wait_until_healthy()) << service_->standard_error();
    }
    static void TearDownTestSuite() {
        // The reverse of the set-up order: the service was given a path inside the temporary
        // directory, so it goes first.
        delete service_;
        delete temp_;
    }
    static std::string url(const std::string& path) { return service_->url(path); }

    // Static because GoogleTest builds a new fixture object for each test, while these must
    // outlive them all.
    static TempDir* temp_;
    static ServiceProcess* service_;
};
TempDir* RequestFilters::temp_ = nullptr;
ServiceProcess* RequestFilters::service_ = nullptr;

// The ".evil" rows begin with an accepted name, so a comparison by prefix would let them through.
// "localhost:1" passes although its port differs from the other rows'.
TEST_F(RequestFilters, TrustedHostsComparesTheHostWithoutPortOrLetterCase) {
    // Host names are compared without regard to letter case.
    const std::vector<std::pair<std::string, long>> cases = {
        {"Host: 127.0.0.1:8765", 200}, {"Host: localhost", 200},      {"Host: localhost:1", 200},
        {"Host: LOCALHOST", 200},      {"Host: LocalHost:8765", 200}, {"Host: 10.1.2.3:8765", 400},
        {"Host: 127.0.0.1.evil", 400}, {"Host: LOCALHOST.evil", 400}, {"Host:", 400},
    };
    for (const auto& [host, status] : cases) {
        SCOPED_TRACE(host);
        const auto response = http_get(url("/health"), {host});
        EXPECT_EQ(response.status, status);
        if (status == 400) {
            EXPECT_EQ(response.body, R"({"detail":"Invalid host header"})");
        }
    }
}

TEST_F(RequestFilters, UnknownPathsAndMethodsAnswerInTheDetailForm) {
    const auto missing = http_get(url("/api/v1/nothing-here"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, R"({"detail":"Not Found"})");
    // GET on this path answers 200, so a 405 here is about the method alone.
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH"}) {
        SCOPED_TRACE(method);
        const auto wrong = send_request({method, url("/health"), {}, ""});
        EXPECT_EQ(wrong.status, 405);
        EXPECT_EQ(wrong.body, R"({"detail":"Method Not Allowed"})");
    }
}

TEST_F(RequestFilters, CrossOriginRulesAdmitExactlyTheDesktopOrigins) {
    // The port counts: 3000 is admitted on localhost, 3001 is not. Browsers send "null" for opaque
    // origins, such as sandboxed frames.
    const std::vector<std::pair<std::string, bool>> origins = {
        {"teskar://localhost", true},       {"http://teskar.localhost", true},
        {"https://teskar.localhost", true}, {"http://127.0.0.1:1420", true},
        {"http://localhost:1420", true},    {"http://127.0.0.1:3000", true},
        {"http://localhost:3000", true},    {"http://localhost:3001", false},
        {"http://evil.example", false},     {"null", false},
    };
    for (const auto& [origin, allowed] : origins) {
        SCOPED_TRACE(origin);
        const auto simple = http_get(url("/health"), {"Origin: " + origin});
        // A foreign origin still gets its 200; the refusal shows only in the missing headers,
        // which the browser acts on.
        EXPECT_EQ(simple.status, 200);
        // The origin itself must come back, as browsers reject "*" for requests with credentials.
        EXPECT_EQ(simple.header("access-control-allow-origin"), allowed ? origin : "");
        EXPECT_EQ(simple.header("access-control-allow-credentials"), allowed ? "true" : "");
        // Downloads' file names must be readable from the other origin.
        EXPECT_EQ(simple.header("access-control-expose-headers"),
                  allowed ? "Content-Disposition" : "");

        const auto preflight =
            send_request({"OPTIONS",
                          url("/api/v1/auth/login"),
                          {"Origin: " + origin, "Access-Control-Request-Method: POST",
                           "Access-Control-Request-Headers: authorization, content-type"},
                          ""});
        // Unlike the simple request, a refused preflight fails by its status too.
        EXPECT_EQ(preflight.status, allowed ? 200 : 400);
        EXPECT_EQ(preflight.header("access-control-allow-origin"), allowed ? origin : "");
        if (allowed) {
            EXPECT_NE(preflight.header("access-control-allow-methods").find("PATCH"),
                      std::string::npos);
            EXPECT_EQ(preflight.header("access-control-allow-headers"),
                      "authorization, content-type");
        }
    }
}

TEST(RequestFiltersSettings, EmptyTrustedHostsAcceptsAnyHost) {
    TempDir temp;
    ServiceProcess service({temp / "data", 0, {{"TRUSTED_HOSTS", ""}}, false});
    ASSERT_TRUE(service.wait_until_healthy());
    // The default settings answer 400 to this host, so the 200 comes from the setting.
    EXPECT_EQ(http_get(service.url("/health"), {"Host: 10.1.2.3"}).status, 200);
}

TEST(RequestFiltersSettings, HostFilterComesBeforeCrossOriginRules) {
    TempDir temp;
    ServiceProcess service({temp / "data", 0, {}, false});
    ASSERT_TRUE(service.wait_until_healthy());
    // This origin would pass the cross-origin rules, so only the host is wrong. The status alone
    // would not show which filter answered, as a refused preflight is also 400; the absent
    // allow-origin header does.
    const auto refused = send_request(
        {"OPTIONS",
         service.url("/health"),
         {"Host: 10.1.2.3", "Origin: http://localhost:3000", "Access-Control-Request-Method: GET"},
         ""});
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.header("access-control-allow-origin"), "");
}

}  // namespace
}  // namespace teskar::test
