#pragma once

#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/json.hpp"

namespace teskar::api {

// What a push says; sent once per device token.
struct PushMessage {
    std::string title;
    std::string body;
    Json data = Json::object();
    std::string sound = "default";
    std::string priority = "high";
};

// Set to a true word ("1", "true", "yes", …) in the environment, pushes are simulated.
inline constexpr const char* kPushSimulationVariable = "TESKAR_SIMULATE_PUSH";

// Tokens of the active devices of the distinct non-empty `usernames`, in the
// database's order; no query when no name is left.
std::vector<std::string> active_tokens(db::Session& session,
                                       const std::vector<std::string>& usernames);

// Delivers pushes to the push service at one address. Never throws for delivery
// problems: the answer is one of the result records
//   {"sent": 0, "failed": 0, "detail": "No active push devices"}
//   {"sent": n, "failed": 0, "detail": "Simulated test delivery"}
//   {"sent": n - e, "failed": e, "response": <the service's JSON answer>}
//   {"sent": 0, "failed": n, "detail": <error text>}
// where e counts the messages whose ticket reports an error.
class PushService {
  public:
    explicit PushService(std::string service_url) : service_url_(std::move(service_url)) {}

    // One HTTPS POST of all messages (6 s for connecting, sending and reading each),
    // or none when simulated. Blocks its thread while it waits. Commits `session` after
    // reading the tokens and gives back its connection, so that neither waits with it:
    // call it after committing your own changes.
    Json send_user_push(db::Session& session, const std::vector<std::string>& usernames,
                        const PushMessage& message) const;

    // The test push to the devices of `username`.
    Json send_test_push(db::Session& session, const std::string& username) const;

  private:
    std::string service_url_;
};

}  // namespace teskar::api
