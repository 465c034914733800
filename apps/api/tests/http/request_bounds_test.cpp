// Request bodies against their route's bound, through the real server: an oversized
// body is refused from its head (or, chunked, as soon as it passes the bound) without the
// service holding it; a refusal echoes a short form of what it refuses; and the largest
// bodies a route really takes still go through, on SQLite and PostgreSQL.
#include <gtest/gtest.h>
#include <poll.h>

#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/models/report.hpp"
#include "app/models/roster.hpp"
#include "app/models/user.hpp"
#include "support/backend_fixtures.hpp"
#include "support/in_process_server.hpp"
#include "support/process_memory.hpp"
#include "support/raw_tcp.hpp"
#include "support/system_fixture.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using api::Json;

constexpr std::size_t kMebibyte = 1024 * 1024;

// Each test gets its own fixture object, and with it a fresh service. The service runs as a
// separate process, so its memory can be measured by pid apart from the test's own large strings.
class RequestBounds : public ::testing::Test {
  protected:
    HttpResponse post(const std::string& path, const std::string& user, const std::string& body,
                      const std::string& content_type = "application/json") const {
        HttpRequest request{"POST",
                            service_.process().url("/api/v1" + path),
                            {"Content-Type: " + content_type},
                            body};
        // An empty user sends no Authorization header, as a client does before signing in.
        // Otherwise the token is made here with the shared signing key, so no sign-in request has
        // to run first and show up in the counts or the memory figures.
        if (!user.empty())
            request.headers.push_back(
                "Authorization: Bearer " +
                api::AccessTokens(shared_signing_key(), 480).create(user, user, api::utc_now()));
        return send_request(request);
    }
    // Joins the row counts of four tables into one text such as "3/0/2/0", so a single comparison
    // before and after shows that the refused requests added no audit event, report, site or
    // shift. It compares counts only: a row changed in place would go unnoticed.
    std::string written() const {
        return service_.scalar(
            "SELECT (SELECT COUNT(*) FROM audit_events) || '/' || (SELECT COUNT(*) FROM reports) "
            "|| '/' || (SELECT COUNT(*) FROM sites) || '/' || (SELECT COUNT(*) FROM shifts)");
    }
    pid_t pid() const { return service_.process().pid(); }

    SystemService service_;
};

// A JSON text of `size` bytes: one long text in an object.
std::string json_of_size(std::size_t size, const std::string& field = "username") {
    // The filler makes up what the fixed parts leave. With the default field they take 13 and 17
    // bytes, so a size of 100 gives 70 letters. A size below their sum would wrap the unsigned
    // subtraction, so callers must ask for more than that.
    const std::string open = "{\"" + field + "\":\"", close = "\",\"password\":\"x\"}";
    return open + std::string(size - open.size() - close.size(), 'a') + close;
}

TEST_F(RequestBounds, JsonBodiesOverTheBoundAre413WithoutTheServiceHoldingThem) {
    const std::string before = written();
    const std::size_t resident = resident_bytes(pid());
    // The peak is reset after the current size is read and before any request, so memory used
    // while the service started doesn't count towards the limit checked below.
    ASSERT_TRUE(reset_peak_resident(pid()));
    struct Case {
        std::string name, path, user, content_type;
    };
    // The bound must hold whatever the content type says and whether or not a user is signed in.
    // The form case also gets a JSON text, which doesn't matter here because the size is refused
    // before the content is looked at.
    const std::vector<Case> cases = {
        {"sign-in, JSON", "/auth/login", "", "application/json"},
        {"sign-in, plain text", "/auth/login", "", "text/plain"},
        {"a new report", "/reports", "manager", "application/json"},
        {"the sign-in form", "/auth/token", "", "application/x-www-form-urlencoded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 4; ++round) {
            const auto answer = post(c.path, c.user, json_of_size(2 * kMebibyte), c.content_type);
            ASSERT_EQ(answer.status, 413) << answer.body.substr(0, 200);
            EXPECT_EQ(answer.body, R"({"detail":"The request body is too large"})");
            // The rest of the refused body may still be on its way, and on a reused connection it
            // would be read as the start of the next request, so the answer has to announce the
            // close.
            EXPECT_EQ(answer.header("connection"), "close");
        }
    }
    // Four cases of four rounds offer 16 bodies of 2 MiB, 32 MiB in all, so a service that kept
    // them would pass the 10 MiB allowed here.
    EXPECT_LT(peak_resident_bytes(pid()), resident + 10 * kMebibyte) << "before " << resident;
    // The form's bound is a few KiB; JSON bodies take up to 1 MiB.
    EXPECT_EQ(post("/auth/token", "", "username=a&password=" + std::string(9000, 'p'),
                   "application/x-www-form-urlencoded")
                  .status,
              413);
    // A body of exactly 1 MiB is still within the bound: it gets as far as the credentials check
    // and fails there with 401 instead of 413. The counts compared next include this request too.
    EXPECT_EQ(post("/auth/login", "", json_of_size(kMebibyte)).status, 401);
    EXPECT_EQ(written(), before);
}

// A chunked body has no length up front: the server reads it until it passes the bound,
// answers then, and reads no more, so the client cannot send it all.
TEST_F(RequestBounds, AChunkedBodyOverTheBoundIsRefusedWhileItIsSent) {
    // The total has to be far more than the socket buffers on both sides can take in, or the
    // client could finish sending even though the server had stopped reading.
    constexpr std::size_t kTotal = 64 * kMebibyte;
    // Chunk sizes are written in hex: 10000 is 65,536, the 64 KiB of data that follow. It takes
    // 1,024 such chunks to reach the total.
    const std::string chunk = "10000\r\n" + std::string(64 * 1024, 'x') + "\r\n";
    TcpConnection client(service_.port());
    ASSERT_TRUE(client.send_all(
        "POST /api/v1/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        "Transfer-Encoding: chunked\r\n\r\n"));
    std::size_t sent = 0;
    while (sent < kTotal) {
        // A zero timeout makes this a check without waiting. The loop ends as soon as an answer or
        // a close can be read, or when a send fails because the server has closed its side.
        pollfd answer{client.descriptor(), POLLIN, 0};
        if (::poll(&answer, 1, 0) > 0 || !client.send_all(chunk)) break;
        sent += 64 * 1024;
    }
    const RawAnswer answer{client.read_until_closed(5s)};
    EXPECT_EQ(answer.status(), 413) << answer.bytes.substr(0, 200);
    EXPECT_EQ(answer.body(), R"({"detail":"The request body is too large"})");
    EXPECT_LT(sent, kTotal) << "the whole body was read before the answer";
    EXPECT_EQ(http_get(service_.process().url("/health")).status, 200);
}

TEST_F(RequestBounds, ARefusalEchoesAShortFormOfALongValue) {
    const std::string before = written();
    struct Case {
        std::string name, path, body;
        std::string type;  // of the first error
        Json input;        // the echoed input, or the start of its text when cut
        bool cut;
    };
    // The bodies below stay under the 1 MiB bound, the largest being 921,615 bytes, so they reach
    // validation and are answered with 422, not 413.
    const std::string name_2000(2000, 'n');
    const std::string body_900k = R"({"username":")" + std::string(900 * 1024, 'u') + R"("})";
    std::string many_numbers =
        R"({"start_at":"2026-03-02T08:00:00Z","end_at":"2026-03-02T16:00:00Z","site":"Main Facility","usernames":[)";
    for (int i = 0; i < 150'000; ++i) many_numbers += (i ? ",1" : "1");
    many_numbers += "]}";
    std::string values_250k = "[0";
    for (int i = 1; i < 250'000; ++i) values_250k += ",0";
    values_250k += "]";
    // In the first case the error is a missing field, so its input is the whole object, echoed as
    // the start of its JSON text. The names of 2,000 and 161 characters are both too long, but
    // only the first is cut. The last body is well-formed JSON, yet is expected as json_invalid
    // with an empty object in place of its values.
    const std::vector<Case> cases = {
        {"a missing field of a body of 900 KiB", "/auth/login", body_900k, "missing",
         R"({"username":"uuuuu)", true},
        {"a site name of 2,000 characters", "/sites", R"({"name":")" + name_2000 + R"("})",
         "string_too_long", std::string(200, 'n'), true},
        {"a site name just too long, echoed whole", "/sites",
         R"({"name":")" + std::string(161, 'n') + R"("})", "string_too_long", std::string(161, 'n'),
         false},
        {"150,000 wrong names", "/roster/bulk", many_numbers, "string_type", 1, false},
        {"250,000 values", "/sites", values_250k, "json_invalid", Json::object(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = post(c.path, "manager", c.body);
        ASSERT_EQ(answer.status, 422) << answer.body.substr(0, 300);
        EXPECT_LT(answer.body.size(), 32 * 1024u);
        const Json detail = json_of(answer)["detail"];
        // 150,000 wrong names must not give 150,000 errors: the list stops at 100 at the latest,
        // which also keeps the answer small.
        ASSERT_LE(detail.size(), 100u);
        EXPECT_EQ(detail[0]["type"], c.type);
        if (!c.cut) {
            EXPECT_EQ(detail[0]["input"], c.input);
            continue;
        }
        // The conversion throws if the input isn't a string, so a large value echoed as an object
        // fails the test here.
        const std::string echoed = detail[0]["input"];
        EXPECT_TRUE(echoed.starts_with(c.input.get<std::string>())) << echoed;
        EXPECT_NE(echoed.find("more bytes)"), std::string::npos) << echoed;
        EXPECT_LT(echoed.size(), 400u);
    }
    EXPECT_EQ(written(), before);
}

// The largest bodies the routes take, through the server on both databases.
class LargeBodies : public SeededAppTest {
  protected:
    void SetUp() override {
        SeededAppTest::SetUp();
        // Without an app there are no routes or context to serve, so server_ stays empty. post()
        // dereferences it unchecked and relies on this set-up having completed.
        if (!app_) return;
        server_.emplace(app_->application().routes(), app_->context());
    }
    HttpResponse post(const std::string& path, const std::string& user, const Json& body) const {
        return send_request(
            {"POST",
             "http://127.0.0.1:" + std::to_string(server_->port()) + "/api/v1" + path,
             {"Content-Type: application/json",
              "Authorization: Bearer " + app_->token_for(user, user)},
             body.dump()});
    }

    std::optional<InProcessServer> server_;
};

TEST_P(LargeBodies, ARosterOfTenThousandOfficersIsScheduled) {
    std::vector<std::string> names;
    {
        // The officers are added directly, and the block closes this session before the request,
        // so the server finds them committed. Nobody signs in as them, hence the placeholder
        // password hash.
        api::db::Session session(app_->engine());
        for (int i = 0; i < 10'000; ++i) {
            api::User officer;
            // The 45-character prefix gives the body its size: with numbers, quotes and commas the
            // names alone take 518,889 bytes, just over the 512,000 asserted below.
            officer.username = "officer.of.the.night.shift.at.the.north.gate." + std::to_string(i);
            officer.password_hash = "not used";
            officer.role = "staff";
            session.add(officer);
            names.push_back(officer.username);
        }
        session.commit();
    }
    const Json body{{"start_at", "2031-03-02T08:00:00Z"},
                    {"end_at", "2031-03-02T16:00:00Z"},
                    {"usernames", names},
                    {"site", "Main Facility"},
                    {"note", "Gate coverage for the fair"}};
    ASSERT_GT(body.dump().size(), 500 * 1024u);
    const auto created = post("/roster/bulk", "dispatcher", body);
    ASSERT_EQ(created.status, 201) << created.body.substr(0, 300);
    EXPECT_EQ(Json::parse(created.body).size(), 10'000u);
    api::db::Session session(app_->engine(), api::db::TransactionMode::Read);
    // One shift for each officer, counted in the database as well as in the answer, so a list that
    // was only partly stored would show.
    EXPECT_EQ(session.query<api::Shift>().count(), 10'000u);
}

TEST_P(LargeBodies, AReportWithEveryFieldAndALongNarrativeIsFiled) {
    // Exactly 1,500 characters: 1,488 letters and an ending of 12. The ending differs from the
    // filler, so a text cut short is easy to spot in a failure message.
    const std::string narrative = std::string(1500 - 12, 'n') + " end of note";
    const Json body{{"site", "Main Facility"},
                    {"location_area", "North gate, loading bay 3"},
                    {"category", "Access Control"},
                    {"subcategory", "Tailgating"},
                    {"sop", "SOP-7 challenge and escort"},
                    {"risk", 4},
                    {"comments", narrative},
                    {"actions_taken", narrative},
                    {"people_involved", narrative},
                    {"notifications", narrative},
                    {"external_reference", "CASE-2031-0042"},
                    {"follow_up_required", true},
                    {"assigned_to", "supervisor"},
                    {"due_date", "2031-03-09T17:00:00Z"},
                    {"email_recipients", {"duty.manager@example.com", "site.lead@example.com"}},
                    {"occurred_at", "2031-03-02T06:40:00Z"}};
    const auto created = post("/reports", "manager", body);
    ASSERT_EQ(created.status, 201) << created.body.substr(0, 300);
    const Json report = Json::parse(created.body);
    EXPECT_EQ(report["comments"], narrative);
    EXPECT_EQ(report["people_involved"], narrative);
    EXPECT_EQ(report["external_reference"], "CASE-2031-0042");
    EXPECT_EQ(report["email_recipients"].size(), 2u);
    api::db::Session session(app_->engine(), api::db::TransactionMode::Read);
    EXPECT_EQ(session.query<api::Report>().count(), 1u);
}

TESKAR_ON_BOTH_BACKENDS(Backends, LargeBodies);

}  // namespace
}  // namespace teskar::test
