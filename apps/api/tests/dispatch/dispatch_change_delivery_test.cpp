// What dispatch changes send after their commit, seen from outside: the service's HTTP
// server on a loopback port, a WebSocket client, the local HTTPS push server and a real
// SMTP server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/push_device.hpp"
#include "app/models/settings_tables.hpp"
#include "app/services/net/tls_trust.hpp"
#include "app/services/push/push.hpp"
#include "support/api_client.hpp"
#include "support/http_client.hpp"
#include "support/https_server.hpp"
#include "support/in_process_server.hpp"
#include "support/smtp_server.hpp"
#include "support/test_app.hpp"
#include "support/ws_client.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using api::Json;

// The two tokens differ so that pushes() can show which officer's device a message went to;
// start() registers the first for staff and the second for manager.
const std::string kStaffPhone = "ExponentPushToken[staff-phone-000001]";
const std::string kManagerPhone = "ExponentPushToken[manager-phone-0002]";

// Fixture that runs the service as a client meets it. A test puts a mail server in smtp_, calls
// start() with its port, changes orders through call(), and then compares what arrives on three
// channels: next_event() for the socket, pushes() for the push server and smtp_->messages() for
// mail. on_frame() also samples the mail side at the moment a completion event arrives, which is
// how the order of mail and event is checked.
class DispatchDelivery : public ::testing::Test {
  protected:
    // Environment variables belong to the whole process, so the simulation setting is remembered
    // here and put back in TearDown().
    void SetUp() override {
        // The value is copied into a string because the pointer from getenv may no longer be valid
        // once the variable is unset.
        if (const char* old = std::getenv(api::kPushSimulationVariable)) old_simulation_ = old;
        ::unsetenv(api::kPushSimulationVariable);
        ::unsetenv("TESKAR_SMTP_PASSWORD");
        // The push server presents the test certificate, so its CA has to be trusted before the
        // service makes its first HTTPS call.
        api::trust_only_ca_file(test_certificate().ca_file);
    }
    void TearDown() override {
        // The server goes first, while the test CA and the cleared environment are still in place
        // for work it has yet to finish.
        server_.reset();
        api::trust_system_roots();
        // A variable that was unset before the test stays unset, instead of coming back as an
        // empty string.
        if (old_simulation_) ::setenv(api::kPushSimulationVariable, old_simulation_->c_str(), 1);
    }

    // The service with both devices, e-mail to `smtp_port` with one settings recipient,
    // and a socket of the dispatcher's that has had its greeting.
    void start(int smtp_port) {
        // The push address setting points at push_, so messages for both devices end up in its
        // request list.
        app_.emplace(Backend::Sqlite,
                     std::map<std::string, std::string>{{"push_service_url", push_.url("/push")}});
        app_->seed();
        api::db::Session session(app_->engine());
        // Inside this loop the name token is the device token and hides the member function
        // token(), which is used further down.
        for (const auto& [owner, token] :
             {std::pair{"staff", kStaffPhone}, std::pair{"manager", kManagerPhone}}) {
            api::PushDevice device{.username = owner, .expo_push_token = token};
            session.add(device);
        }
        // Removing the existing rows first leaves the one added below as the single mail
        // configuration.
        session.query<api::EmailSettings>().remove_all();
        api::EmailSettings mail;
        mail.enabled = true;
        mail.smtp_host = "127.0.0.1";
        mail.smtp_port = smtp_port;
        mail.security = "None";
        mail.sender_email = "ops@teskar.example";
        mail.dispatch_recipients = {"Night@X.org"};
        session.add(mail);
        // Committed before the server starts, so its first request already finds the devices and
        // the mail settings.
        session.commit();
        // The server must be listening before the next statement, because token() signs in over
        // HTTP at its port.
        server_.emplace(app_->application().routes(), app_->context());
        socket_ = std::make_unique<WsClient>(loop_, server_->port(),
                                             "/api/v1/ws/operations?token=" + token("dispatcher"),
                                             [this](const std::string& text) { on_frame(text); });
        // Taking the greeting off the queue here makes the first next_event() of a test return a
        // dispatch event. A failed ASSERT leaves start() but not the test that called it.
        const auto greeting = socket_->next_text(5s);
        ASSERT_TRUE(greeting);
        EXPECT_EQ(Json::parse(*greeting)["type"], "connected");
    }

    // Signs in with the shared sample password and returns the access token. A refused sign-in has
    // no access_token in its reply, so at() throws and the test fails there.
    std::string token(const std::string& user) {
        const Json sign_in = Json::parse(
            send_request({.method = "POST",
                          .url = url("/api/v1/auth/login"),
                          .headers = {"Content-Type: application/json"},
                          .body = Json{{"username", user}, {"password", kSamplePassword}}.dump()})
                .body);
        return sign_in.at("access_token");
    }
    // The port is known once start() has created the server; before that the address carries port
    // 0.
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(server_ ? server_->port() : 0) + path;
    }
    HttpResponse call(const std::string& method, const std::string& path, const std::string& user,
                      const Json& body = nullptr) {
        HttpRequest request{
            .method = method, .url = url("/api/v1/dispatch" + path), .headers = {}, .body = ""};
        request.headers = {"Authorization: Bearer " +
                           tokens_.try_emplace(user, token(user)).first->second};
        // The default null body sends neither content nor a content type, as for GET.
        // Json::object() is not null, so it goes out as "{}", which the empty-change step relies
        // on.
        if (!body.is_null()) {
            request.headers.push_back("Content-Type: application/json");
            request.body = body.dump();
        }
        return send_request(request);
    }
    // Returns the next unread frame in order of arrival, or nothing when the wait runs out. Each
    // expected event must be taken, or a later check reads an older one.
    std::optional<Json> next_event(std::chrono::milliseconds wait = 5s) {
        const auto text = socket_->next_text(wait);
        if (!text) return std::nullopt;
        return Json::parse(*text);
    }
    // The push server's requests as (device token, title) pairs.
    std::vector<std::pair<std::string, std::string>> pushes() const {
        std::vector<std::pair<std::string, std::string>> sent;
        for (const ReceivedRequest& request : push_.requests())
            for (const Json& message : Json::parse(request.body))
                sent.emplace_back(message.at("to"), message.at("title"));
        return sent;
    }

    // When "dispatch.updated" for a Completed order arrives: how many mails the SMTP
    // server had, and the stored delivery statuses.
    void on_frame(const std::string& text) {
        const Json event = Json::parse(text);
        // The type is tested first because the greeting and "dispatch.created" carry no status to
        // read.
        if (event["type"] != "dispatch.updated" || event["status"] != "Completed" || !smtp_) return;
        // A session of its own sees what is committed, so a status found here was stored before
        // the event reached the client.
        api::db::Session session(app_->engine(), api::db::TransactionMode::Read);
        std::lock_guard lock(seen_mutex_);
        // The count is replaced while the statuses below are appended, so a test reads both right
        // after its first completion event.
        mails_at_completion_event_ = smtp_->messages().size();
        for (const auto& row : session.query<api::DispatchEmailDelivery>().all())
            deliveries_at_completion_event_.push_back(row.status);
    }

    // Answers each push request with the same accepted reply, so delivery takes its success path.
    const TestHttpsServer push_{HttpsAnswer{200, R"({"data":[{"status":"ok"}]})"}};
    // Filled by the test before start(), which needs its port for the mail settings.
    std::optional<TestSmtpServer> smtp_;
    std::optional<TestApp> app_;
    // Declared after app_, whose routes and context it uses, so it is also destroyed before it.
    std::optional<InProcessServer> server_;
    // The socket below is built on this loop, so the loop is declared first and outlives it.
    WsLoop loop_;
    std::unique_ptr<WsClient> socket_;
    std::map<std::string, std::string> tokens_;
    std::optional<std::string> old_simulation_;
    // Guards the two fields below, which on_frame() writes and the test body reads.
    std::mutex seen_mutex_;
    std::size_t mails_at_completion_event_ = 0;
    std::vector<std::string> deliveries_at_completion_event_;
};

TEST_F(DispatchDelivery, EachChangeSendsItsEventPushAndMailInOrder) {
    smtp_.emplace(SmtpMode::Plain);
    start(smtp_->port());

    auto reply = call("POST", "", "dispatcher",
                      {{"priority", "Urgent"},
                       {"site", "North Gate"},
                       {"title", "Fence breach"},
                       {"assigned_to", "staff"},
                       {"email_recipients", {"lead@x.org", "night@x.org"}}});
    ASSERT_EQ(reply.status, 201) << reply.body;
    const std::string id = Json::parse(reply.body).at("dispatch_id");
    auto event = next_event();
    ASSERT_TRUE(event);
    // Comparing the dumped text pins the whole payload, so an additional key would fail as well.
    EXPECT_EQ(
        event->dump(),
        Json({{"type", "dispatch.created"}, {"entity_id", id}, {"assigned_to", "staff"}}).dump());
    ASSERT_TRUE(push_.wait_for_requests(1));
    // The wait ends once one request is there; this check then rules out a second one.
    ASSERT_EQ(push_.requests().size(), 1u);
    const Json message = Json::parse(push_.requests()[0].body)[0];
    EXPECT_EQ(message["to"], kStaffPhone);
    EXPECT_EQ(message["title"], "Urgent dispatch assignment");
    EXPECT_EQ(message["body"], "Fence breach \u00B7 North Gate");
    EXPECT_EQ(message["data"], Json({{"url", "/dispatch/" + id}, {"dispatch_id", id}}));

    // A status step: its event, no push.
    ASSERT_EQ(call("PATCH", "/" + id, "staff", {{"status", "Acknowledged"}}).status, 200);
    event = next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ(
        event->dump(),
        Json({{"type", "dispatch.updated"}, {"entity_id", id}, {"status", "Acknowledged"}}).dump());

    // A reassignment pushes to the new officer's device only.
    ASSERT_EQ(call("PATCH", "/" + id, "dispatcher", {{"assigned_to", "manager"}}).status, 200);
    ASSERT_TRUE(next_event());
    // The list still holds the push from the create. Two entries in all therefore also show that
    // the Acknowledged step in between pushed nothing.
    EXPECT_EQ(pushes(), (std::vector<std::pair<std::string, std::string>>{
                            {kStaffPhone, "Urgent dispatch assignment"},
                            {kManagerPhone, "Urgent dispatch reassignment"}}));

    // An empty body sends nothing.
    ASSERT_EQ(call("PATCH", "/" + id, "dispatcher", Json::object()).status, 200);
    // Silence can only be shown by waiting, so the wait is cut to half a second instead of the
    // default five.
    EXPECT_FALSE(next_event(500ms));

    // Completion: the mail is received and its record committed before the event.
    ASSERT_EQ(call("PATCH", "/" + id, "manager", {{"status", "On Scene"}}).status, 200);
    // Takes the "On Scene" event so that the next one read is the completion.
    ASSERT_TRUE(next_event());
    ASSERT_EQ(call("PATCH", "/" + id, "manager", {{"status", "Completed"}}).status, 200);
    event = next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["status"], "Completed");
    {
        std::lock_guard lock(seen_mutex_);
        // One mail had already been received when the event came in; zero here would mean the
        // event overtook it.
        EXPECT_EQ(mails_at_completion_event_, 1u);
        EXPECT_EQ(deliveries_at_completion_event_, std::vector<std::string>{"Sent"});
    }
    const auto mails = smtp_->messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].rcpt_tos, (std::vector<std::string>{"lead@x.org", "night@x.org"}));
    EXPECT_EQ(mails[0].parsed["subject"], "Completed dispatch " + id + " \u00B7 North Gate");
    // The staff officer lost the order by the reassignment.
    EXPECT_EQ(call("GET", "/" + id + "/email-deliveries", "staff").status, 403);
    EXPECT_EQ(Json::parse(call("GET", "/" + id + "/email-deliveries", "manager").body).size(), 1u);

    // A later note on the finished order sends no second mail.
    ASSERT_EQ(call("PATCH", "/" + id, "manager", {{"response_note", "Locked"}}).status, 200);
    ASSERT_TRUE(next_event());
    EXPECT_EQ(smtp_->messages().size(), 1u);

    // Acknowledging an overdue escalation sends its event.
    reply = call("POST", "", "dispatcher",
                 {{"site", "North Gate"}, {"title", "Noise"}, {"assigned_to", "supervisor"}});
    const std::string second = Json::parse(reply.body).at("dispatch_id");
    ASSERT_TRUE(next_event());
    // The service reads this clock, so eleven minutes pass at once and the order is one minute
    // past its limit.
    app_->clock().advance(11min);  // Routine: acknowledgement overdue after 10 minutes
    reply = call("POST", "/" + second + "/acknowledge-escalation", "dispatcher", Json::object());
    ASSERT_EQ(reply.status, 200) << reply.body;
    event = next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->dump(),
              Json({{"type", "dispatch.escalation_acknowledged"}, {"entity_id", second}}).dump());
}

// A stalled mail server holds only the completion mail and the event that follows it:
// the completion itself and other requests are answered meanwhile.
TEST_F(DispatchDelivery, AStalledMailServerHoldsOnlyTheMailAndItsEvent) {
    // Held long enough for the requests below on a busy machine.
    smtp_.emplace(SmtpMode::Plain, "", test_certificate(), 10.0);
    start(smtp_->port());
    auto reply = call("POST", "", "dispatcher",
                      {{"site", "North Gate"}, {"title", "Gate"}, {"assigned_to", "staff"}});
    const std::string id = Json::parse(reply.body).at("dispatch_id");
    ASSERT_TRUE(next_event());
    ASSERT_EQ(call("PATCH", "/" + id, "staff", {{"status", "Acknowledged"}}).status, 200);
    ASSERT_TRUE(next_event());
    tokens_.try_emplace("supervisor", token("supervisor"));

    // The reply arrives although the mail server will hold its answer for 10 seconds; the
    // "Pending" check below shows the mail had not finished by then.
    EXPECT_EQ(call("PATCH", "/" + id, "staff", {{"status", "Completed"}}).status, 200);
    // The mail server has the message and is holding its answer.
    const auto has_message = [&] {
        for (const std::string& command : smtp_->commands())
            if (command.starts_with("DATA")) return true;
        return false;
    };
    // Polls every 10 ms for up to 30 seconds on the real steady clock, since the app's test clock
    // does not move by itself.
    for (const auto deadline = std::chrono::steady_clock::now() + 30s; !has_message();) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the message never arrived";
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(http_get(url("/health")).status, 200);
    EXPECT_EQ(call("GET", "", "supervisor").status, 200);
    {
        // Answered before the mail's outcome.
        api::db::Session session(app_->engine(), api::db::TransactionMode::Read);
        // The row already exists while the mail is under way, so it is stored before the outcome
        // is known and updated afterwards.
        const auto deliveries = session.query<api::DispatchEmailDelivery>().all();
        ASSERT_EQ(deliveries.size(), 1u);
        EXPECT_EQ(deliveries[0].status, "Pending");
    }
    // The event waits for the mail's outcome.
    const auto event = next_event(30s);
    ASSERT_TRUE(event);
    EXPECT_EQ((*event)["status"], "Completed");
    std::lock_guard lock(seen_mutex_);
    EXPECT_EQ(deliveries_at_completion_event_, std::vector<std::string>{"Sent"});
}

}  // namespace
}  // namespace teskar::test
