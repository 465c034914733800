#pragma once

#include <cstddef>
#include <optional>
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

// How a push went, one of
//   0 sent, 0 failed, detail "No active push devices"
//   n sent, 0 failed, detail "Simulated test delivery"
//   n - e sent, e failed, the push service's answer as `response`
//   0 sent, n failed, detail the error text
// where e counts the messages whose ticket reports an error.
struct PushOutcome {
    std::size_t sent = 0;
    std::size_t failed = 0;
    std::string detail{};
    std::optional<Json> response{};  // the push service's JSON as it came
};

// {"sent", "failed", then "response" or "detail"}: what the test push answers.
Json push_outcome_json(const PushOutcome& outcome);

// Delivers pushes to the push service at one address. Never throws for delivery
// problems: they are told by the outcome.
class PushService {
  public:
    explicit PushService(std::string service_url) : service_url_(std::move(service_url)) {}

    // One HTTPS POST of all messages (6 s for connecting, sending and reading each),
    // or none when simulated. Blocks its thread while it waits. Commits `session` after
    // reading the tokens and gives back its connection, so that neither waits with it:
    // call it after committing your own changes.
    PushOutcome send_user_push(db::Session& session, const std::vector<std::string>& usernames,
                               const PushMessage& message) const;

    // The test push to the devices of `username`.
    PushOutcome send_test_push(db::Session& session, const std::string& username) const;

  private:
    std::string service_url_;
};

}  // namespace teskar::api
