// The real teskar-api on SQLite, killed with SIGKILL in the middle of a burst of order
// creates and changes: after a restart every order and every change it answered is there.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "app/json.hpp"
#include "support/api_client.hpp"
#include "support/http_client.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

using api::Json;

// Runs the service as a process of its own on a data directory, sends it orders from four client
// threads, kills it, then starts a second process on the same directory and compares its list with
// the answers the clients got. The threads share one map under a mutex. For each order it keeps
// two statuses, because a kill can fall after a change is sent and before its answer arrives. The
// clients must be joined and the first process gone before the directory is opened again.
class Service {
  public:
    explicit Service(const std::filesystem::path& data_dir)
        : process_(ServiceOptions{data_dir, 0, {{"TESKAR_SEED_PASSWORD", kSamplePassword}}}) {
        if (!process_.wait_until_healthy())
            throw std::runtime_error("teskar-api did not start: " + process_.standard_error());
    }
    ServiceProcess& process() { return process_; }
    HttpResponse call(const std::string& method, const std::string& path, const std::string& token,
                      const Json& body = nullptr) {
        // An empty token sends no Authorization header, as the sign-in needs, and a null body
        // sends neither content nor a content type.
        HttpRequest request{method, process_.url("/api/v1" + path), {}, ""};
        if (!token.empty()) request.headers.push_back("Authorization: Bearer " + token);
        if (!body.is_null()) {
            request.body = body.dump();
            request.headers.push_back("Content-Type: application/json");
        }
        return send_request(request);
    }
    std::string sign_in(const std::string& username) {
        const HttpResponse answer = call("POST", "/auth/login", "",
                                         {{"username", username}, {"password", kSamplePassword}});
        if (answer.status != 200) throw std::runtime_error("sign-in refused: " + answer.body);
        return Json::parse(answer.body).at("access_token");
    }

  private:
    ServiceProcess process_;
};

TEST(DispatchDurability, EveryAnsweredOrderAndChangeOutlivesAKilledService) {
    TempDir folder;
    const std::filesystem::path data_dir = folder.path() / "data";
    std::mutex mutex;
    // Order id → its last answered status, and the status of a change sent after it
    // (stored or not, as the kill fell).
    std::map<std::string, std::pair<std::string, std::string>> answered;
    {
        // This block ends the first service before the restart. The clients hold its locals by
        // reference, so they are joined inside it.
        Service service(data_dir);
        const std::string token = service.sign_in("dispatcher");
        std::atomic<bool> stop{false};
        std::atomic<int> orders{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < 4; ++c)
            clients.emplace_back([&, c] {
                for (int i = 0; !stop; ++i) {
                    const HttpResponse created = service.call(
                        "POST", "/dispatch", token,
                        {{"site", "North Gate"},
                         {"title", "Round " + std::to_string(c) + "-" + std::to_string(i)},
                         {"assigned_to", "staff"},
                         {"assignment_override_reason", "burst"}});
                    if (created.status != 201) return;  // the service is gone
                    const std::string id = Json::parse(created.body).at("dispatch_id");
                    {
                        std::lock_guard lock(mutex);
                        // No change has been sent yet, so "New" is the one status the restart may
                        // show.
                        answered[id] = {"New", "New"};
                    }
                    ++orders;
                    if (i % 2) continue;  // every other order also changes
                    {
                        std::lock_guard lock(mutex);
                        // Noted before the request goes out: if the service commits the change and
                        // dies before answering, the order is stored as "Acknowledged" while its
                        // last answer was "New", and both must pass.
                        answered[id].second = "Acknowledged";
                    }
                    const HttpResponse changed = service.call("PATCH", "/dispatch/" + id, token,
                                                              {{"status", "Acknowledged"}});
                    if (changed.status != 200) return;
                    std::lock_guard lock(mutex);
                    // Now both entries are "Acknowledged", so finding "New" after the restart
                    // would be a lost change.
                    answered[id].first = "Acknowledged";
                }
            });
        // Killed while the burst runs, after enough of it to matter.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // If 40 creates are not answered within 60 seconds the loop ends anyway, and the size
        // check after the block fails the test.
        while (orders < 40 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(::kill(service.process().pid(), SIGKILL), 0);
        // Set after the kill, so that the clients are still sending when the signal lands.
        stop = true;
        for (std::thread& client : clients) client.join();
        ASSERT_TRUE(service.process().wait_for_exit().has_value());
    }
    ASSERT_GE(answered.size(), 40u);

    Service restarted(data_dir);
    const HttpResponse list =
        restarted.call("GET", "/dispatch?limit=1000", restarted.sign_in("dispatcher"));
    ASSERT_EQ(list.status, 200) << list.body;
    std::map<std::string, std::string> stored;
    for (const Json& order : Json::parse(list.body))
        stored[order.at("dispatch_id").get<std::string>()] = order.at("status").get<std::string>();
    // The check goes one way: an order that is stored although its answer never reached a client
    // is no error.
    for (const auto& [id, status] : answered) {
        ASSERT_TRUE(stored.contains(id)) << id << " was answered and is gone";
        EXPECT_TRUE(stored[id] == status.first || stored[id] == status.second)
            << id << " is " << stored[id] << " after " << status.first << " was answered";
    }
}

}  // namespace
}  // namespace teskar::test
