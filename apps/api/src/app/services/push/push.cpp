/*
 * Sends one message to the active devices of a set of users and reports the result as counts. The
 * tokens are read first, then the session is committed and released, and after that the messages
 * are simulated or posted in one request. The answer's tickets are matched to the messages by
 * position, which is why messages are built in token order. A delivery failure becomes part of the
 * outcome and is logged.
 */
#include "app/services/push/push.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "app/logging.hpp"
#include "app/models/push_device.hpp"
#include "app/services/push/push_client.hpp"
#include "app/text.hpp"

namespace teskar::api {
namespace {

// Read from the environment at each send. Case and surrounding blanks do not matter, so " True "
// switches simulation on, while an empty value or "0" does not.
bool simulation_requested() {
    const char* value = std::getenv(kPushSimulationVariable);
    if (!value) return false;
    const std::string word = to_lower(trim(value));
    return word == "1" || word == "true" || word == "yes" || word == "on" || word == "t" ||
           word == "y";
}

// One token without the marker is enough to make the whole batch go to the network. An empty list
// would count as all test tokens, but send_user_push returns before asking.
bool all_test_tokens(const std::vector<std::string>& tokens) {
    return std::all_of(tokens.begin(), tokens.end(), [](const std::string& token) {
        return token.find("unit-test") != std::string::npos;
    });
}

Json message_for(const std::string& token, const PushMessage& message) {
    Json object = Json::object();
    object["to"] = token;
    object["title"] = message.title;
    object["body"] = message.body;
    object["sound"] = message.sound;
    object["priority"] = message.priority;
    // A null payload is sent as an empty object, so the field is an object even when the caller
    // has no data.
    object["data"] = message.data.is_null() ? Json::object() : message.data;
    return object;
}

// Messages whose ticket (same position in `data`) reports an error; an answer that
// reports request errors without tickets fails every message.
std::size_t error_tickets(const Json& answer, std::size_t messages) {
    // An answer of another shape tells nothing about single messages and counts as no errors.
    if (!answer.is_object()) return 0;
    const auto tickets = answer.find("data");
    if (tickets != answer.end() && tickets->is_array()) {
        std::size_t errors = 0;
        // Surplus tickets are ignored and a message without a ticket is not counted as failed. For
        // three messages with the tickets ok, error, ok the result is 1, which the caller reports
        // as 2 sent and 1 failed.
        for (std::size_t i = 0; i < std::min(messages, tickets->size()); ++i) {
            const Json& ticket = (*tickets)[i];
            if (ticket.is_object() && ticket.value("status", Json()) == "error") ++errors;
        }
        return errors;
    }
    const auto errors = answer.find("errors");
    return errors != answer.end() && errors->is_array() && !errors->empty() ? messages : 0;
}

}  // namespace

Json push_outcome_json(const PushOutcome& outcome) {
    Json answer = Json::object();
    answer["sent"] = outcome.sent;
    answer["failed"] = outcome.failed;
    // The presence of a response decides which key is written, so a detail text set beside a
    // response would not appear.
    if (outcome.response)
        answer["response"] = *outcome.response;
    else
        answer["detail"] = outcome.detail;
    return answer;
}

std::vector<std::string> active_tokens(db::Session& session,
                                       const std::vector<std::string>& usernames) {
    // The set drops repeated names, and blank ones are skipped before the query.
    std::set<std::string> names;
    for (const std::string& name : usernames)
        if (!name.empty()) names.insert(name);
    if (names.empty()) return {};
    const std::vector<PushDevice> devices =
        session.query<PushDevice>()
            .where(
                db::in(&PushDevice::username, std::vector<std::string>(names.begin(), names.end())))
            .where(db::eq(&PushDevice::active, true))
            .all();
    std::vector<std::string> tokens;
    for (const PushDevice& device : devices) tokens.push_back(device.expo_push_token);
    return tokens;
}

PushOutcome PushService::send_user_push(db::Session& session,
                                        const std::vector<std::string>& usernames,
                                        const PushMessage& message) const {
    const std::vector<std::string> tokens = active_tokens(session, usernames);
    // No transaction (on SQLite: the write lock) stays open while the network is awaited,
    // and no pooled connection waits with it.
    session.commit_and_release();
    // Comes after the commit, so the session is released on this path too.
    if (tokens.empty()) return {.detail = "No active push devices"};
    Json messages = Json::array();
    for (const std::string& token : tokens) messages.push_back(message_for(token, message));
    if (simulation_requested() || all_test_tokens(tokens))
        return {.sent = tokens.size(), .detail = "Simulated test delivery"};
    try {
        Json answer = post_push_messages(service_url_, messages);
        const std::size_t failed = error_tickets(answer, tokens.size());
        if (failed)
            get_logger("teskar.push")
                ->warn("{} of {} push messages were refused by the push service", failed,
                       tokens.size());
        // The failures must be counted before this line, as the answer is moved into the outcome.
        return {.sent = tokens.size() - failed, .failed = failed, .response = std::move(answer)};
    } catch (const std::exception& error) {
        get_logger("teskar.push")
            ->warn("Push delivery to {} devices failed: {}", tokens.size(), error.what());
        // Without a usable answer nothing is known about single messages, so all of them count as
        // failed.
        return {.failed = tokens.size(), .detail = error.what()};
    }
}

// Takes the ordinary path, so simulation and the answer for a user without devices apply here as
// well.
PushOutcome PushService::send_test_push(db::Session& session, const std::string& username) const {
    PushMessage message;
    message.title = "TESKAR notification test";
    message.body = "Push notifications are connected to this device.";
    message.data = Json{{"url", "/(tabs)"}};
    return send_user_push(session, {username}, message);
}

}  // namespace teskar::api
