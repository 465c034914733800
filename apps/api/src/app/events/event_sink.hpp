#pragma once

#include "app/json.hpp"

namespace teskar::api::events {

// Where the service's realtime events go (the hub of open sockets, or a test's
// recorder). Rules and routes publish through it without knowing who listens.
class EventSink {
  public:
    // Hands `event` on to every listener and returns without waiting for any of them;
    // safe from any thread. Never throws.
    virtual void broadcast(const Json& event) noexcept = 0;

  protected:
    ~EventSink() = default;
};

}  // namespace teskar::api::events
