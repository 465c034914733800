#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/json.hpp"
#include "app/realtime/manager.hpp"

// A socket in a service's realtime hub that keeps every event it is sent, for tests
// that call routes in process.
namespace teskar::test {

class EventRecorder {
  public:
    // Joins `hub` (the greeting is not kept). `on_event` runs for each event as the hub
    // sends it, before the publishing route answers.
    explicit EventRecorder(api::realtime::ConnectionManager& hub,
                           std::function<void(const api::Json&)> on_event = {});
    ~EventRecorder();
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    std::vector<api::Json> events() const;
    // The events' "type" values, in order.
    std::vector<std::string> types() const;
    void clear();

  private:
    struct Socket;
    api::realtime::ConnectionManager& hub_;
    std::shared_ptr<Socket> socket_;
};

}  // namespace teskar::test
