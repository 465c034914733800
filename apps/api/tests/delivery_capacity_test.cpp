// A dead mail server or a hung push endpoint against the service's HTTP server on a
// loopback port, on SQLite and PostgreSQL: three times as many completions or creations
// as there are request workers wait on it, and meanwhile GET /dispatch and PUT /gps/me
// are answered. Each waiting request still answers after its own e-mail or push.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/push_device.hpp"
#include "app/models/settings_tables.hpp"
#include "app/services/net/tls_trust.hpp"
#include "app/services/push/push.hpp"
#include "support/api_client.hpp"
#include "support/dispatch_rows.hpp"
#include "support/http_client.hpp"
#include "support/https_server.hpp"
#include "support/in_process_server.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using api::Json;

constexpr int kWaiting = 12;  // three times the workers of InProcessServer

// A mail server that takes connections and never says a word. Closing it resets every
// connection it holds, so those waiting on it fail at once.
class SilentMailServer {
  public:
    SilentMailServer() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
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

class DeliveryCapacity : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        TESKAR_REQUIRE_BACKEND(GetParam());
        if (const char* old = std::getenv(api::kPushSimulationVariable)) old_simulation_ = old;
        ::unsetenv(api::kPushSimulationVariable);
        api::trust_only_ca_file(test_certificate().ca_file);
        push_.emplace(HttpsAnswer{.silent = true});
        app_.emplace(GetParam(),
                     std::map<std::string, std::string>{{"push_service_url", push_->url("/push")}});
        app_->seed();
        api::db::Session session(app_->engine());
        api::PushDevice device{.username = "staff",
                               .expo_push_token = "ExponentPushToken[staff-phone-000001]"};
        session.add(device);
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
        server_.emplace(app_->application().routes(), app_->context());
    }
    void TearDown() override {
        server_.reset();
        api::trust_system_roots();
        if (old_simulation_) ::setenv(api::kPushSimulationVariable, old_simulation_->c_str(), 1);
    }

    HttpResponse call(const std::string& method, const std::string& path, const std::string& user,
                      const Json& body) const {
        const std::string role = user == "admin" ? "super-admin" : user;
        HttpRequest request{
            .method = method,
            .url = "http://127.0.0.1:" + std::to_string(server_->port()) + "/api/v1" + path,
            .headers = {"Authorization: Bearer " + app_->token_for(user, role),
                        "Content-Type: application/json"},
            .body = body.is_null() ? "" : body.dump()};
        return send_request(request);
    }
    long long stored(const std::string& status) const {
        api::db::Session s(app_->engine(), api::db::TransactionMode::Read);
        return s.query<api::DispatchOrder>()
            .where(api::db::eq(&api::DispatchOrder::status, status))
            .count();
    }
    // True once `count` orders are stored with `status`, within a generous deadline
    // (shorter than the time-out of the server they wait on).
    bool committed(long long count, const std::string& status,
                   std::chrono::seconds deadline) const {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (stored(status) != count)
            if (std::chrono::steady_clock::now() > end)
                return false;
            else
                std::this_thread::sleep_for(20ms);
        return true;
    }
    // The unrelated requests, answered while the others wait.
    void expect_others_answered() const {
        EXPECT_EQ(call("GET", "/dispatch", "dispatcher", nullptr).status, 200);
        EXPECT_EQ(
            call("PUT", "/gps/me", "supervisor", {{"latitude", 40.7}, {"longitude", -74.0}}).status,
            200);
    }
    static std::size_t answered(std::vector<std::future<HttpResponse>>& requests) {
        std::size_t done = 0;
        for (auto& request : requests) done += request.wait_for(0s) == std::future_status::ready;
        return done;
    }

    SilentMailServer mail_;
    std::optional<TestHttpsServer> push_;
    std::optional<TestApp> app_;
    std::optional<InProcessServer> server_;
    std::optional<std::string> old_simulation_;
};

TEST_P(DeliveryCapacity, CompletionsWaitingOnADeadMailServerLeaveTheWorkersFree) {
    std::vector<api::DispatchOrder> orders;
    for (int i = 0; i < kWaiting; ++i)
        orders.push_back(
            order_row("DSP-MAIL-" + std::to_string(i), "On Scene", app_->clock().now(), "staff"));
    const long long completed_before = stored("Completed");
    store_orders(app_->engine(), orders);
    std::vector<std::future<HttpResponse>> completions;
    for (const api::DispatchOrder& order : orders)
        completions.push_back(std::async(std::launch::async, [this, id = order.dispatch_id] {
            return call("PATCH", "/dispatch/" + id, "dispatcher", {{"status", "Completed"}});
        }));

    // Every change is committed though the mail server holds each e-mail for 25 s.
    ASSERT_TRUE(committed(completed_before + kWaiting, "Completed", 20s))
        << stored("Completed") - completed_before << " committed";
    expect_others_answered();
    EXPECT_EQ(answered(completions), 0u) << "a completion answered before its e-mail";

    mail_.close();
    for (auto& completion : completions) EXPECT_EQ(completion.get().status, 200);
    // Each answer came after its own delivery record was settled.
    api::db::Session s(app_->engine(), api::db::TransactionMode::Read);
    for (const api::DispatchOrder& order : orders) {
        const auto deliveries =
            s.query<api::DispatchEmailDelivery>()
                .where(api::db::eq(&api::DispatchEmailDelivery::dispatch_id, order.dispatch_id))
                .all();
        ASSERT_EQ(deliveries.size(), 1u) << order.dispatch_id;
        EXPECT_EQ(deliveries[0].status, "Failed") << deliveries[0].error;
    }
}

TEST_P(DeliveryCapacity, CreationsWaitingOnAHungPushEndpointLeaveTheWorkersFree) {
    const long long new_before = stored("New");
    std::vector<std::future<HttpResponse>> creations;
    for (int i = 0; i < kWaiting; ++i)
        creations.push_back(std::async(std::launch::async, [this, i] {
            return call("POST", "/dispatch", "dispatcher",
                        {{"site", "Main Facility"},
                         {"title", "Patrol " + std::to_string(i)},
                         {"assigned_to", "staff"},
                         {"assignment_override_reason", "Double patrol"}});
        }));

    // The push endpoint holds each push for its 6 s time-out.
    ASSERT_TRUE(committed(new_before + kWaiting, "New", 5s))
        << stored("New") - new_before << " committed";
    expect_others_answered();
    EXPECT_EQ(answered(creations), 0u) << "a creation answered before its push";

    push_.reset();
    for (auto& creation : creations) EXPECT_EQ(creation.get().status, 201);
}

INSTANTIATE_TEST_SUITE_P(Backends, DeliveryCapacity,
                         ::testing::Values(Backend::Sqlite, Backend::Postgresql),
                         [](const auto& info) { return backend_name(info.param); });

}  // namespace
}  // namespace teskar::test
