#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/http/web_socket.hpp"
#include "app/json.hpp"

namespace teskar::api::realtime {

// Close code for a socket whose token is refused or has expired.
inline constexpr std::uint16_t kUnauthorizedCloseCode = 4401;

// The hub of open operations sockets. Thread-safe: routes publish from worker
// threads while sockets come and go on the event loop. No call waits for a client.
// Must outlive the server whose sockets it holds (send completions call back).
class ConnectionManager {
  public:
    // A socket with more frames than this not yet written is too slow to keep (the
    // transport applies the same bound to all its frames).
    static constexpr std::size_t kDefaultMaxUnsentFrames = http::kMaxUnsentFrames;

    explicit ConnectionManager(std::size_t max_unsent_frames = kDefaultMaxUnsentFrames)
        : max_unsent_frames_(max_unsent_frames) {}

    // Sends `greeting` to the accepted socket of `username` alone and adds the socket,
    // in one step: the greeting comes before every broadcast it gets. A socket already
    // in the hub stays once and is not greeted again.
    void connect(const std::shared_ptr<http::WebSocket>& socket, std::string username,
                 const Json& greeting);
    // Removes the socket; no error when it is not there.
    void disconnect(const http::WebSocket& socket);

    // Queues `event` as one text frame on every socket of a snapshot of the hub and
    // returns without waiting. A socket whose send fails, or that has fallen too far
    // behind, is closed and removed. Never throws.
    void broadcast(const Json& event) noexcept;

    // Closes every socket of `username` with `code` and removes them; returns how many.
    std::size_t close_user(std::string_view username, std::uint16_t code);

    std::size_t size() const;

  private:
    struct Entry {
        std::shared_ptr<http::WebSocket> socket;
        std::string username;
        std::shared_ptr<std::atomic<std::size_t>> unsent;
    };

    void deliver(const Entry& entry, const std::string& text);
    // Removes the socket and closes it with `code`.
    void drop(const std::shared_ptr<http::WebSocket>& socket, std::uint16_t code);

    const std::size_t max_unsent_frames_;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace teskar::api::realtime
