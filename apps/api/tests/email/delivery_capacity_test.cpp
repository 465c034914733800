// Answers beside a mail server and a push endpoint that never answer, through the
// service's HTTP server on a loopback port, on SQLite and PostgreSQL. While completion
// e-mails hang on the mail server, an SOS raise, a dispatch creation and a status move
// are answered at once and their pushes reach the push server; the e-mails end as their
// records say. Pushes hung on the push endpoint hold up neither the answers nor an SOS
// push. A lane that is full leaves its work to the request workers: nothing is lost.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/http/delivery_lanes.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/push_device.hpp"
#include "app/models/settings_tables.hpp"
#include "app/services/net/tls_trust.hpp"
#include "app/services/push/push.hpp"
#include "support/backend_fixtures.hpp"
#include "support/dispatch_rows.hpp"
#include "support/eventually.hpp"
#include "support/http_client.hpp"
#include "support/https_server.hpp"
#include "support/in_process_server.hpp"
#include "support/sample_accounts.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using api::Json;

constexpr int kHanging = 16;  // completion e-mails the mail server holds at once
// Generous for an answer from memory and one commit; the point is that none waits the
// 25 s of a mail or the 6 s of a push.
constexpr auto kAnswerDeadline = 1s;
// Under the 25 s a mail waits for the server, far beyond what any other step takes.
constexpr auto kDeadline = 20s;
constexpr const char* kPushOk = R"({"data":[{"status":"ok"}]})";

// A mail server that takes connections and never says a word. Closing it resets every
// connection it holds, so those waiting on it fail at once (no child process started
// later keeps it open).
class SilentMailServer {
  public:
    SilentMailServer() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(fd_, 128) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("cannot listen");
        port_ = ntohs(address.sin_port);
    }
    ~SilentMailServer() { close(); }
    int port() const { return port_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
    int port_ = 0;
};

bool eventually(const std::function<bool()>& done, std::chrono::seconds deadline = kDeadline) {
    return test::eventually(done, deadline);
}

class DeliveryCapacity : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        TESKAR_REQUIRE_BACKEND(GetParam());
        if (const char* old = std::getenv(api::kPushSimulationVariable)) old_simulation_ = old;
        ::unsetenv(api::kPushSimulationVariable);
        api::trust_only_ca_file(test_certificate().ca_file);
    }
    void TearDown() override {
        server_.reset();
        api::trust_system_roots();
        if (old_simulation_) ::setenv(api::kPushSimulationVariable, old_simulation_->c_str(), 1);
    }

    // The service with these lanes, pushes to a server answering `push`, phones of the
    // officer and two command users, completion e-mails to the silent mail server. On
    // PostgreSQL its pool holds four connections: no more than the request workers use.
    void start(HttpsAnswer push, api::http::LaneSizes lanes) {
        push_.emplace(push);
        app_.emplace(GetParam(),
                     std::map<std::string, std::string>{{"push_service_url", push_->url("/push")},
                                                        {"database_pool_size", "4"},
                                                        {"database_max_overflow", "0"}});
        app_->seed();
        api::db::Session session(app_->engine());
        for (const char* owner : {"staff", "dispatcher", "manager"}) {
            api::PushDevice device{
                .username = owner,
                .expo_push_token = std::string("ExponentPushToken[") + owner + "-phone-000001]"};
            session.add(device);
        }
        session.query<api::EmailSettings>().remove_all();
        api::EmailSettings mail;
        mail.enabled = true;
        mail.smtp_host = "127.0.0.1";
        mail.smtp_port = mail_.port();
        mail.security = "None";
        mail.sender_email = "ops@teskar.example";
        mail.dispatch_recipients = {"night@x.org"};
        session.add(mail);
        session.commit();
        api::http::ServerOptions options = InProcessServer::default_options();
        options.delivery_lanes = lanes;
        server_.emplace(app_->application().routes(), app_->context(), options);
    }

    HttpResponse call(const std::string& method, const std::string& path, const std::string& user,
                      const Json& body) const {
        HttpRequest request{
            .method = method,
            .url = "http://127.0.0.1:" + std::to_string(server_->port()) + "/api/v1" + path,
            .headers = {"Authorization: Bearer " + app_->token_for(user, sample_role(user)),
                        "Content-Type: application/json"},
            .body = body.is_null() ? "" : body.dump()};
        return send_request(request);
    }
    // The status of the answer, checked to come within kAnswerDeadline.
    long answered_at_once(const std::string& method, const std::string& path,
                          const std::string& user, const Json& body) const {
        const auto asked = std::chrono::steady_clock::now();
        const HttpResponse response = call(method, path, user, body);
        const auto took = std::chrono::steady_clock::now() - asked;
        EXPECT_LT(took, kAnswerDeadline)
            << method << " " << path << " took "
            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        return response.status;
    }
    HttpResponse create_order(const std::string& title) const {
        return call("POST", "/dispatch", "dispatcher",
                    {{"site", "Main Facility"},
                     {"title", title},
                     {"assigned_to", "staff"},
                     {"assignment_override_reason", "Double patrol"}});
    }
    // `count` orders On Scene, stored as earlier requests would have left them.
    std::vector<std::string> orders_on_scene(int count, const std::string& prefix) {
        std::vector<api::DispatchOrder> orders;
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            ids.push_back(prefix + std::to_string(i));
            orders.push_back(order_row(ids.back(), "On Scene", app_->clock().now(), "staff"));
        }
        store_orders(app_->engine(), orders);
        return ids;
    }
    void complete(const std::string& id) const {
        const HttpResponse reply =
            call("PATCH", "/dispatch/" + id, "dispatcher", {{"status", "Completed"}});
        EXPECT_EQ(reply.status, 200) << reply.body;
    }
    std::vector<api::DispatchEmailDelivery> deliveries() const {
        api::db::Session s(app_->engine(), api::db::TransactionMode::Read);
        return s.query<api::DispatchEmailDelivery>().all();
    }
    long long deliveries_with(const std::string& status) const {
        long long count = 0;
        for (const auto& delivery : deliveries()) count += delivery.status == status;
        return count;
    }
    // The titles of the push messages received, one per device.
    std::vector<std::string> push_titles() const {
        std::vector<std::string> titles;
        for (const ReceivedRequest& request : push_->requests())
            for (const Json& message : Json::parse(request.body))
                titles.push_back(message.at("title"));
        return titles;
    }
    long long pushes_titled(const std::string& title) const {
        const auto titles = push_titles();
        return std::count(titles.begin(), titles.end(), title);
    }
    // The unrelated requests, answered while the others wait.
    void expect_others_answered() const {
        EXPECT_EQ(call("GET", "/dispatch", "dispatcher", nullptr).status, 200);
        EXPECT_EQ(
            call("PUT", "/gps/me", "supervisor", {{"latitude", 40.7}, {"longitude", -74.0}}).status,
            200);
    }

    SilentMailServer mail_;
    std::optional<TestHttpsServer> push_;
    std::optional<TestApp> app_;
    std::optional<InProcessServer> server_;
    std::optional<std::string> old_simulation_;
};

TEST_P(DeliveryCapacity, AnswersAndTheirPushesNeverWaitOnMailHeldByADeadServer) {
    start(HttpsAnswer{200, kPushOk}, {.mail_threads = kHanging});
    store_orders(app_->engine(),
                 {order_row("DSP-MOVE", "Acknowledged", app_->clock().now(), "supervisor")});
    for (const std::string& id : orders_on_scene(kHanging, "DSP-MAIL-")) complete(id);
    ASSERT_TRUE(eventually([&] { return deliveries_with("Pending") == kHanging; }))
        << deliveries_with("Pending") << " e-mails waiting on the mail server";
    expect_others_answered();

    EXPECT_EQ(answered_at_once("POST", "/mobile/sos", "staff", {{"note", "Gate 4"}}), 201);
    EXPECT_EQ(answered_at_once("POST", "/dispatch", "dispatcher",
                               {{"site", "Main Facility"},
                                {"title", "Backup to gate 4"},
                                {"assigned_to", "staff"},
                                {"assignment_override_reason", "Emergency backup"}}),
              201);
    EXPECT_EQ(
        answered_at_once("PATCH", "/dispatch/DSP-MOVE", "supervisor", {{"status", "En Route"}}),
        200);
    // Their pushes go out after them, beside the mails still held.
    ASSERT_TRUE(eventually([&] {
        return pushes_titled("EMERGENCY SOS \u2014 staff") == 2 &&
               pushes_titled("Routine dispatch assignment") == 1;
    })) << ::testing::PrintToString(push_titles());
    EXPECT_EQ(deliveries_with("Pending"), kHanging);

    // The mail server's end fails each e-mail, and its record says so.
    mail_.close();
    ASSERT_TRUE(eventually([&] { return deliveries_with("Failed") == kHanging; }))
        << deliveries_with("Failed") << " failed";
    for (const auto& delivery : deliveries()) {
        EXPECT_EQ(delivery.status, "Failed");
        EXPECT_FALSE(delivery.error.empty()) << delivery.dispatch_id;
    }
}

TEST_P(DeliveryCapacity, PushesHungOnTheEndpointHoldUpNeitherAnswersNorAnSosPush) {
    constexpr std::size_t kPushThreads = 2;
    start(HttpsAnswer{.silent = true}, {.push_threads = kPushThreads});
    for (int i = 0; i < 12; ++i) {
        const HttpResponse created = create_order("Patrol " + std::to_string(i));
        EXPECT_EQ(created.status, 201) << created.body;
    }
    // Two assignment pushes wait on the endpoint, ten behind them.
    ASSERT_TRUE(eventually([&] { return push_->requests().size() == kPushThreads; }));
    expect_others_answered();

    EXPECT_EQ(answered_at_once("POST", "/mobile/sos", "staff", Json::object()), 201);
    ASSERT_TRUE(eventually([&] { return pushes_titled("EMERGENCY SOS \u2014 staff") == 2; }))
        << ::testing::PrintToString(push_titles());
    EXPECT_EQ(pushes_titled("Routine dispatch assignment"), static_cast<long long>(kPushThreads))
        << "the SOS push waited behind the assignment pushes";
    push_.reset();  // the endpoint gone, the pushes still queued fail at once
}

TEST_P(DeliveryCapacity, AFullMailLaneLosesNoEmail) {
    start(HttpsAnswer{200, kPushOk}, {.mail_threads = 1, .max_waiting = 1});
    const std::vector<std::string> ids = orders_on_scene(4, "DSP-FULL-");
    complete(ids[0]);
    ASSERT_TRUE(eventually([&] { return deliveries_with("Pending") == 1; }));
    complete(ids[1]);  // waits on the lane
    complete(ids[2]);  // the lane is full: its request worker sends it, after the answer
    complete(ids[3]);
    ASSERT_TRUE(eventually([&] { return deliveries_with("Pending") == 3; }));
    expect_others_answered();

    mail_.close();
    ASSERT_TRUE(eventually([&] { return deliveries_with("Failed") == 4; }))
        << ::testing::PrintToString(deliveries().size()) << " e-mails recorded";
}

TEST_P(DeliveryCapacity, AFullEmergencyLaneLosesNoSosPush) {
    start(HttpsAnswer{.silent = true}, {.emergency_threads = 1, .max_waiting = 1});
    const auto sos_pushes = [&] {
        std::set<std::string> ids;
        for (const ReceivedRequest& request : push_->requests())
            for (const Json& message : Json::parse(request.body))
                ids.insert(message.at("data").at("sos_id").get<std::string>());
        return ids;
    };
    std::set<std::string> raised;
    const auto raise = [&](const std::string& user) {
        const HttpResponse reply = call("POST", "/mobile/sos", user, Json::object());
        EXPECT_EQ(reply.status, 201) << reply.body;
        raised.insert(Json::parse(reply.body).at("sos_id").get<std::string>());
    };
    raise("staff");
    ASSERT_TRUE(eventually([&] { return sos_pushes().size() == 1; }));
    raise("supervisor");  // waits behind the hung push
    raise("client");      // the lane is full: its request worker sends it
    ASSERT_TRUE(eventually([&] { return sos_pushes().size() == 2; }));
    // The waiting one goes once the first push gives up (6 s per wait).
    ASSERT_TRUE(eventually([&] { return sos_pushes() == raised; }, 60s))
        << ::testing::PrintToString(sos_pushes());
}

TESKAR_ON_BOTH_BACKENDS(Backends, DeliveryCapacity);

}  // namespace
}  // namespace teskar::test
