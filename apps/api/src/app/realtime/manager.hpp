#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/events/event_sink.hpp"
#include "app/http/web_socket.hpp"
#include "app/json.hpp"

namespace teskar::api::realtime {

// Close code for a socket whose token is refused or has expired.
inline constexpr std::uint16_t kUnauthorizedCloseCode = 4401;

// The hub of open operations sockets. Thread-safe: routes publish from worker
// threads while sockets come and go on the event loop. No call waits for a client.
// Must outlive the server whose sockets it holds (their ends call disconnect).
class ConnectionManager : public events::EventSink {
  public:
    // Sends `greeting` to the accepted socket of `username` alone and adds the socket,
    // in one step: the greeting comes before every broadcast it gets. A socket already
    // in the hub stays once and is not greeted again; one that takes no frames any more
    // is not added.
    void connect(const std::shared_ptr<http::WebSocket>& socket, std::string username,
                 const Json& greeting);
    // Removes the socket; no error when it is not there.
    void disconnect(const http::WebSocket& socket);

    // Queues `event` as one text frame, serialised once for all, on every socket of a
    // snapshot of the hub and returns without waiting. A socket that refuses it (it has
    // ended, or cut itself off for falling too far behind) is removed. Never throws.
    void broadcast(const Json& event) noexcept override;

    // Closes every socket of `username` with `code` and removes them; returns how many.
    std::size_t close_user(std::string_view username, std::uint16_t code);

    std::size_t size() const;

  private:
    struct Entry {
        std::shared_ptr<http::WebSocket> socket;
        std::string username;
    };
    using Entries = std::vector<Entry>;

    // Replaced, never changed in place: a broadcast's snapshot is one pointer copied
    // under the lock, and the sends run outside it.
    std::shared_ptr<const Entries> snapshot() const;
    // Removes the entries `leaving` selects (under the lock); returns them.
    template <class Leaving>
    Entries take_out(Leaving leaving);

    mutable std::mutex mutex_;
    std::shared_ptr<const Entries> entries_ = std::make_shared<const Entries>();
};

}  // namespace teskar::api::realtime
