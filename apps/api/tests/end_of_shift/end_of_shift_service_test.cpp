// The end-of-shift routes of the real teskar-api program: every route as each of the
// seven sample accounts, and the one realtime event of each change on an open socket.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/json.hpp"
#include "support/api_client.hpp"
#include "support/smtp_server.hpp"
#include "support/ws_client.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using api::Json;

// Statuses in the order of kSampleAccounts:
// admin (super-admin), user1 (admin), manager, supervisor, dispatcher, client, staff.
using Statuses = std::array<long, kSampleAccounts.size()>;
constexpr long OK = 200, NEW = 201, NO = 403;

// An eight-hour window that serves as the body for previews and submissions. The second test
// copies it before adding send_email, so the shared value stays without that key.
const Json kWindow = {{"shift_start", "2026-03-02T08:00:00Z"},
                      {"shift_end", "2026-03-02T16:00:00Z"}};

// One service and one set of tokens serve the whole suite, so reports submitted by one test are
// still stored when the other runs. Neither test therefore counts the reports in the list.
class EndOfShiftService : public ::testing::Test {
  protected:
    // Runs once, before the first test. Signing in needs the service, so it is created first; the
    // tokens are kept by account name.
    static void SetUpTestSuite() {
        service_ = new SeededService();
        for (const char* account : kSampleAccounts) tokens_[account] = service_->sign_in(account);
    }
    static void TearDownTestSuite() {
        delete service_;
        service_ = nullptr;
    }
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on to
    // use a null service_.
    void SetUp() override { ASSERT_NE(service_, nullptr) << "the seeded service did not start"; }

    // The account must be one from kSampleAccounts, because operator[] would give another name an
    // empty token. A null body is sent as empty text, not as the JSON word null.
    static HttpResponse send(const std::string& who, const std::string& method,
                             const std::string& path, const Json& body = nullptr) {
        return service_->call(method, "/end-of-shift" + path, tokens_[who],
                              body.is_null() ? "" : body.dump());
    }
    // Uses EXPECT because a fatal ASSERT needs a function returning void, and this one returns the
    // new report's id.
    static std::string submit(const std::string& who) {
        const auto answer = send(who, "POST", "", kWindow);
        EXPECT_EQ(answer.status, 201) << answer.body;
        return Json::parse(answer.body)["shift_report_id"];
    }

    static SeededService* service_;
    static std::map<std::string, std::string> tokens_;
};
SeededService* EndOfShiftService::service_ = nullptr;
std::map<std::string, std::string> EndOfShiftService::tokens_;

TEST_F(EndOfShiftService, EachRoleGetsItsStatusOnEveryRoute) {
    const std::string all = submit("supervisor");  // "All dispatchers": no dispatcher's
    const std::string own = submit("dispatcher");
    struct Case {
        std::string method, path;
        Json body;
        Statuses expected;
        // The detail a dispatcher's 403 must carry. Rows that name no detail keep the role
        // refusal; rows on another's report replace it with the scope refusal. The review row
        // keeps the default, since the dispatcher is refused there by role.
        std::string dispatcher_detail = "Insufficient role";
    };
    const std::string scope = "End-of-shift report outside dispatcher scope";
    // Rows run in order against the same two reports, each as seven accounts. Repeats must
    // therefore be accepted: four accounts in turn review the same report and each gets 200.
    const std::vector<Case> cases = {
        {"POST", "/preview", kWindow, {OK, OK, OK, OK, OK, NO, NO}},
        {"GET", "", nullptr, {OK, OK, OK, OK, OK, NO, NO}},
        {"POST", "", kWindow, {NEW, NEW, NEW, NEW, NEW, NO, NO}},
        {"GET", "/" + all, nullptr, {OK, OK, OK, OK, NO, NO, NO}, scope},
        {"GET", "/" + own, nullptr, {OK, OK, OK, OK, OK, NO, NO}},
        {"PATCH", "/" + all + "/review", {{"status", "Reviewed"}}, {OK, OK, OK, OK, NO, NO, NO}},
        {"POST", "/" + all + "/email", nullptr, {OK, OK, OK, OK, NO, NO, NO}, scope},
        {"POST", "/" + own + "/email", nullptr, {OK, OK, OK, OK, OK, NO, NO}},
        {"GET", "/" + all + "/export/pdf", nullptr, {OK, OK, OK, OK, NO, NO, NO}, scope},
        {"GET", "/" + own + "/export/pdf", nullptr, {OK, OK, OK, OK, OK, NO, NO}},
    };
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < kSampleAccounts.size(); ++i) {
            const std::string who = kSampleAccounts[i];
            SCOPED_TRACE(c.method + " " + c.path + " as " + who);
            const auto answer = send(who, c.method, c.path, c.body);
            // Fatal, because the checks below read the body according to this status.
            ASSERT_EQ(answer.status, c.expected[i]) << answer.body;
            if (answer.status == 403) {
                const std::string detail =
                    who == "dispatcher" ? c.dispatcher_detail : "Insufficient role";
                // Compares the whole object, so an additional key in a refusal fails as well.
                EXPECT_EQ(Json::parse(answer.body), Json({{"detail", detail}}));
            } else if (c.path.ends_with("/pdf")) {
                EXPECT_EQ(answer.header("content-type"), "application/pdf");
                EXPECT_TRUE(answer.body.starts_with("%PDF-"));
            }
        }
    }
    // The supervisor's report exists by now, so a list not narrowed to the dispatcher would show
    // another name here.
    const Json mine = Json::parse(send("dispatcher", "GET", "").body);
    for (const Json& report : mine) EXPECT_EQ(report["dispatcher"], "dispatcher");
}

TEST_F(EndOfShiftService, EachChangeSendsItsOneEventAfterItsWorkAndReadsSendNone) {
    WsLoop loop;
    // Opened before the first change so that no event is missed. The greeting is read first, or
    // the first expect_event would take it for an event.
    WsClient socket(loop, service_->port(), "/api/v1/ws/operations?token=" + tokens_["manager"]);
    ASSERT_EQ(socket.next_text(5s), R"({"type":"connected","username":"manager"})");
    // Reads exactly the next text, so a stray event from an earlier request shows up here as a
    // mismatch. The ASSERT leaves only the lambda, not the test.
    const auto expect_event = [&](const std::string& type, const std::string& id) {
        const auto text = socket.next_text(5s);
        ASSERT_TRUE(text) << "no " << type;
        EXPECT_EQ(Json::parse(*text), Json({{"type", type}, {"entity_id", id}}));
    };

    // The sample installation has e-mail switched off: the delivery is "Skipped".
    Json body = kWindow;
    body["send_email"] = true;
    const auto created = send("supervisor", "POST", "", body);
    ASSERT_EQ(created.status, 201) << created.body;
    const std::string id = Json::parse(created.body)["shift_report_id"];
    EXPECT_EQ(Json::parse(created.body)["email_status"], "Skipped");
    expect_event("end-of-shift.created", id);

    ASSERT_EQ(send("manager", "PATCH", "/" + id + "/review", {{"status", "Reviewed"}}).status, 200);
    expect_event("end-of-shift.reviewed", id);
    // The refused review must send nothing: an event from it would be read in place of the
    // end-of-shift.email expected next.
    ASSERT_EQ(send("dispatcher", "PATCH", "/" + id + "/review", {{"status", "Reviewed"}}).status,
              403);
    ASSERT_EQ(send("manager", "POST", "/" + id + "/email").status, 200);
    expect_event("end-of-shift.email", id);

    for (const std::string& path : {std::string(), "/" + id, "/" + id + "/export/pdf"})
        ASSERT_EQ(send("manager", "GET", path).status, 200) << path;
    ASSERT_EQ(send("manager", "POST", "/preview", kWindow).status, 200);
    // The end lies a day before the start, so nothing is created and no event may follow.
    ASSERT_EQ(send("manager", "POST", "",
                   {{"shift_start", "2026-03-02T08:00:00Z"}, {"shift_end", "2026-03-01T08:00:00Z"}})
                  .status,
              422);
    // Covers the three reads, the preview and the refused submission together: half a second
    // without a text.
    EXPECT_EQ(socket.next_text(500ms), std::nullopt);

    const Json detail = Json::parse(send("manager", "GET", "/" + id).body);
    // One delivery comes from the submission with send_email, the other from the /email route.
    EXPECT_EQ(detail["email_deliveries"].size(), 2u);
    EXPECT_EQ(detail["report"]["status"], "Reviewed");

    // With a mail server that takes its time, the event still waits for the message, and
    // the service goes on answering and writing meanwhile.
    const TestSmtpServer mail(SmtpMode::Plain, "", test_certificate(), 2.0);
    const Json settings = {{"enabled", true},
                           {"smtp_host", "127.0.0.1"},
                           {"smtp_port", mail.port()},
                           {"security", "None"},
                           {"sender_email", "ops@teskar.example"},
                           {"eos_recipients", {"desk@x.org"}}};
    ASSERT_EQ(service_->call("PUT", "/email/settings", tokens_["admin"], settings.dump()).status,
              200);
    // Taken before the submission starts, so the wait measured below includes the whole mail
    // exchange.
    const auto began = std::chrono::steady_clock::now();
    HttpResponse sent;
    std::atomic<bool> answered = false;
    // The submission blocks until its answer, so it runs in its own thread. The main thread reads
    // sent only after join, which makes the write to it visible.
    std::thread submitting([&] {
        sent = send("supervisor", "POST", "", body);
        answered = true;
    });
    // A MAIL command shows that the message has begun and the submission is now in the middle of
    // its exchange.
    const auto mail_started = [&] {
        for (const std::string& line : mail.commands())
            if (line.starts_with("MAIL")) return true;
        return false;
    };
    // Also stops when the submission has answered, so that one which sends no mail does not use up
    // the ten seconds; the check on answered below then reports it.
    for (const auto deadline = began + 10s; !mail_started() && !answered;) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the message never began";
        std::this_thread::sleep_for(10ms);
    }
    // Connecting in mid-exchange shows that the service still takes new sockets. This one can only
    // receive the event if it is sent after this point.
    WsClient late(loop, service_->port(), "/api/v1/ws/operations?token=" + tokens_["manager"]);
    EXPECT_EQ(late.next_text(5s), R"({"type":"connected","username":"manager"})");
    // A write elsewhere: it would wait for a write lock held through the exchange.
    EXPECT_EQ(service_->call("PUT", "/preferences/me", tokens_["manager"], "{}").status, 200);
    // Had the submission already ended, the connection and the write above would prove nothing
    // about a service busy with mail.
    EXPECT_FALSE(answered) << "the submission ended before the service was asked";
    const auto event = socket.next_text(15s);
    const auto waited = std::chrono::steady_clock::now() - began;
    submitting.join();
    ASSERT_EQ(sent.status, 201) << sent.body;
    EXPECT_EQ(Json::parse(sent.body)["email_status"], "Sent");
    ASSERT_TRUE(event);
    EXPECT_EQ(Json::parse(*event),
              Json({{"type", "end-of-shift.created"},
                    {"entity_id", Json::parse(sent.body)["shift_report_id"]}}));
    // The event may not arrive before the mail server's two seconds have passed, which shows that
    // it waits for the message.
    EXPECT_GE(waited, 2s);
    EXPECT_EQ(late.next_text(5s), *event);
    EXPECT_EQ(mail.messages().size(), 1u);
    // The service outlives this mail server, so the settings are put once more before the test
    // ends, this time with an empty object.
    ASSERT_EQ(service_->call("PUT", "/email/settings", tokens_["admin"], "{}").status, 200);
}

}  // namespace
}  // namespace teskar::test
