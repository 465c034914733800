// Refusals sent before a body is read, through the real server: an upload without a valid
// token is refused at the end of its head whether or not the client waits for "100
// Continue", and costs the service nothing of its body; the client reads the refusal
// even when it sends its whole body first (Python's urllib), because the service reads
// and drops what still comes before it closes; and the bodies held at once stay within
// their bound, a body beyond it refused with 503 and Retry-After, never dropped unanswered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

#include "support/backend_fixtures.hpp"
#include "support/http_clients.hpp"
#include "support/in_process_server.hpp"
#include "support/process_memory.hpp"
#include "support/raw_tcp.hpp"
#include "support/report_fixture.hpp"
#include "support/request_flood.hpp"
#include "support/system_fixture.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using api::Json;

constexpr std::size_t kMebibyte = 1024 * 1024;
constexpr auto kPatience = 60s;

const std::string kTooLarge = R"({"detail":"The request body is too large"})";
const std::string kNoToken = R"({"detail":"Not authenticated"})";

std::string upload_head(std::size_t length, const std::string& headers = "") {
    return "POST /api/v1/reports/RPT-20260301-0000E001/evidence HTTP/1.1\r\nHost: "
           "127.0.0.1\r\nContent-Type: multipart/form-data; boundary=x\r\n" +
           headers + "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

class EarlyRefusals : public ::testing::Test {
  protected:
    pid_t pid() const { return service_.process().pid(); }
    void expect_alive() const {
        EXPECT_EQ(http_get(service_.process().url("/health")).status, 200)
            << "the service stopped answering";
    }

    SystemService service_;
};

TEST_F(EarlyRefusals, UploadsWithoutAValidTokenAreRefusedFromTheirHeadsHoldingNothing) {
    const std::size_t resident = resident_bytes(pid());
    ASSERT_TRUE(reset_peak_resident(pid()));
    struct Case {
        std::string name, headers, body;
        std::size_t connections;
    };
    const std::vector<Case> cases = {
        {"no token", "", kNoToken, 100},
        {"a token that does not decode", "Authorization: Bearer x.y.z\r\n",
         R"({"detail":"Could not validate credentials"})", 20},
        {"another scheme", "Authorization: Basic YTpi\r\n", kNoToken, 20},
    };
    // Each client sends its 50 MiB (no "Expect") until the answer has come.
    const std::size_t length = 50 * kMebibyte;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string request = upload_head(length, c.headers) + std::string(length, 'x');
        const std::vector<RawAnswer> answers =
            send_at_once(service_.port(), request, c.connections, kPatience);
        for (const RawAnswer& answer : answers) {
            ASSERT_EQ(answer.status(), 401) << answer.bytes.substr(0, 300);
            EXPECT_EQ(answer.body(), c.body);
            EXPECT_EQ(answer.header("www-authenticate"), "Bearer");
            EXPECT_EQ(answer.header("connection"), "close");
        }
    }
    EXPECT_LT(peak_resident_bytes(pid()), resident + 100 * kMebibyte) << "before " << resident;
    expect_alive();
}

// urllib sends the whole body before it reads: it reads the refusal only if the service
// takes all of it in. A body over its route's bound is 413, an upload within it without
// token 401.
TEST_F(EarlyRefusals, UrllibReadsEveryRefusalItSentAWholeBodyFor) {
    const Json cases = Json::array({
        {{"path", "/api/v1/auth/login"},
         {"content_type", "text/plain"},
         {"size", 2 * kMebibyte},
         {"tries", 20},
         {"at_once", 1}},
        {{"path", "/api/v1/auth/login"},
         {"content_type", "application/json"},
         {"size", 2 * kMebibyte},
         {"tries", 20},
         {"at_once", 1}},
        {{"path", "/api/v1/reports/RPT-20260301-0000E001/evidence"},
         {"content_type", "multipart/form-data; boundary=x"},
         {"size", 60 * kMebibyte},
         {"tries", 20},
         {"at_once", 1}},
        {{"path", "/api/v1/reports/RPT-20260301-0000E001/evidence"},
         {"content_type", "multipart/form-data; boundary=x"},
         {"size", 50 * kMebibyte},
         {"tries", 20},
         {"at_once", 1}},
    });
    const std::vector<std::pair<int, std::string>> expected = {
        {413, kTooLarge}, {413, kTooLarge}, {413, kTooLarge}, {401, kNoToken}};
    const Json outcomes = python_clients(service_.port(), {{"refusals", cases}});
    ASSERT_EQ(outcomes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(cases[i].dump());
        ASSERT_EQ(outcomes[i].size(), 20u);
        for (const Json& outcome : outcomes[i]) {
            EXPECT_EQ(outcome.value("status", 0), expected[i].first) << outcome.dump();
            EXPECT_EQ(outcome.value("body", ""), expected[i].second) << outcome.dump();
        }
    }
    expect_alive();
}

TEST_F(EarlyRefusals, FiftyUrllibClientsRefusedAtOnceCostLittleMemory) {
    const std::size_t resident = resident_bytes(pid());
    ASSERT_TRUE(reset_peak_resident(pid()));
    const Json uploads = {{"path", "/api/v1/reports/RPT-20260301-0000E001/evidence"},
                          {"content_type", "multipart/form-data; boundary=x"},
                          {"size", 50 * kMebibyte},
                          {"tries", 50},
                          {"at_once", 50}};
    auto clients = std::async(std::launch::async, [&] {
        return python_clients(service_.port(), {{"refusals", {uploads}}});
    });
    // The service answers others while it reads and drops what the fifty send.
    int health_checks = 0;
    while (clients.wait_for(100ms) != std::future_status::ready && health_checks < 50) {
        ASSERT_EQ(http_get(service_.process().url("/health")).status, 200);
        ++health_checks;
    }
    const Json outcomes = clients.get();
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_EQ(outcomes[0].size(), 50u);
    for (const Json& outcome : outcomes[0]) {
        EXPECT_EQ(outcome.value("status", 0), 401) << outcome.dump();
        EXPECT_EQ(outcome.value("body", ""), kNoToken) << outcome.dump();
    }
    EXPECT_LT(peak_resident_bytes(pid()), resident + 20 * kMebibyte) << "before " << resident;
    expect_alive();
}

// Signed-in uploads, many at once, against a bound of the bodies held of a few of them.
class HeldUploads : public SeededAppTest {
  protected:
    static constexpr std::size_t kHeldBound = 16 * kMebibyte;
    static constexpr const char* kReport = "RPT-20260301-0000E002";

    void SetUp() override {
        SeededAppTest::SetUp();
        if (!app_) return;
        add_report(*app_, kReport, "staff");
        auto options = InProcessServer::default_options();
        options.body_limits.held = kHeldBound;
        server_.emplace(app_->application().routes(), app_->context(), options);
    }

    std::optional<InProcessServer> server_;
};

TEST_P(HeldUploads, UploadsAtOnceBeyondTheBoundAre503AndNoneIsLost) {
    constexpr std::size_t kUploads = 40;
    constexpr std::size_t kFileBytes = 6 * kMebibyte;
    const FormBody form =
        form_body({{"shift-log.txt", "text/plain", std::string(kFileBytes, 'l')}});
    const std::string request =
        "POST /api/v1/reports/" + std::string(kReport) +
        "/evidence HTTP/1.1\r\nHost: " + "127.0.0.1\r\nAuthorization: Bearer " +
        app_->token_for("staff", "staff") + "\r\n" + form.headers[0].first + ": " +
        form.headers[0].second + "\r\nContent-Length: " + std::to_string(form.body.size()) +
        "\r\n\r\n" + form.body;
    const long long photos_before = report_state(*app_, kReport).photos;
    const std::size_t resident = resident_bytes(::getpid());
    ASSERT_TRUE(reset_peak_resident(::getpid()));

    const std::vector<RawAnswer> answers =
        send_at_once(server_->port(), request, kUploads, kPatience);
    const std::size_t peak = peak_resident_bytes(::getpid());
    std::size_t stored = 0, refused = 0;
    for (const RawAnswer& answer : answers) {
        if (answer.status() == 201) {
            ++stored;
            continue;
        }
        ASSERT_EQ(answer.status(), 503) << answer.bytes.substr(0, 300);
        EXPECT_EQ(answer.header("retry-after"), "1");
        EXPECT_EQ(
            answer.body(),
            R"({"detail":"The service is busy receiving other uploads. Try again shortly."})");
        ++refused;
    }
    EXPECT_EQ(stored + refused, kUploads);
    EXPECT_GT(stored, 0u);
    EXPECT_GT(refused, 0u) << "the bound was never reached";
    EXPECT_EQ(report_state(*app_, kReport).photos, photos_before + static_cast<long long>(stored));
    // Forty bodies read at once would hold 240 MiB, before the handlers' copies of them.
    EXPECT_LT(peak, resident + kUploads * kFileBytes / 2) << "before " << resident;

    // Sent again one at a time, as Retry-After asks, every refused upload is stored.
    for (std::size_t i = 0; i < refused; ++i) {
        const std::vector<RawAnswer> again = send_at_once(server_->port(), request, 1, kPatience);
        ASSERT_EQ(again.at(0).status(), 201) << again.at(0).bytes.substr(0, 300);
    }
    EXPECT_EQ(report_state(*app_, kReport).photos,
              photos_before + static_cast<long long>(kUploads));
}

TESKAR_ON_BOTH_BACKENDS(Backends, HeldUploads);

}  // namespace
}  // namespace teskar::test
