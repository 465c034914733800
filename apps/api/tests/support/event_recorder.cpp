/*
 * Records what a realtime hub sends by joining it as one more socket. The hub calls send with a
 * frame, which is parsed, stored under the mutex and then handed to the callback. events and types
 * read copies, so a test may look while other threads publish.
 */
#include "support/event_recorder.hpp"

#include "app/http/web_socket.hpp"

namespace teskar::test {

struct EventRecorder::Socket : api::http::WebSocket {
    std::function<void(const api::Json&)> on_event;
    mutable std::mutex mutex;
    std::vector<api::Json> events;
    bool greeted = false;

    bool send(const api::http::Frame& frame) override {
        api::Json event = api::Json::parse(frame.payload());
        {
            std::lock_guard lock(mutex);
            // The first frame is the greeting; exchange reads and sets the flag in one step.
            if (!std::exchange(greeted, true)) return true;
            events.push_back(event);
        }
        // Called after the lock is released, so the callback may itself call events() or clear()
        // without deadlock.
        if (on_event) on_event(event);
        return true;
    }
    void close(std::uint16_t) override {}
    void close_at(std::chrono::steady_clock::time_point, std::uint16_t) override {}
};

EventRecorder::EventRecorder(api::realtime::ConnectionManager& hub,
                             std::function<void(const api::Json&)> on_event)
    : hub_(hub), socket_(std::make_shared<Socket>()) {
    // Set before joining, so the callback is in place for whatever the hub sends.
    socket_->on_event = std::move(on_event);
    hub_.connect(socket_, "event.recorder", api::Json{{"type", "connected"}});
}

EventRecorder::~EventRecorder() { hub_.disconnect(*socket_); }

std::vector<api::Json> EventRecorder::events() const {
    std::lock_guard lock(socket_->mutex);
    return socket_->events;
}

std::vector<std::string> EventRecorder::types() const {
    std::vector<std::string> types;
    for (const api::Json& event : events()) types.push_back(event.at("type"));
    return types;
}

void EventRecorder::clear() {
    std::lock_guard lock(socket_->mutex);
    socket_->events.clear();
}

}  // namespace teskar::test
