#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/http/web_socket.hpp"
#include "app/json.hpp"
#include "app/realtime/manager.hpp"

namespace teskar::test {

// A socket of the hub that keeps every event sent to it, for in-process tests of what
// routes broadcast.
class RecordingSocket final : public api::http::WebSocket {
  public:
    // A socket joined to `hub`; its greeting is not kept.
    static std::shared_ptr<RecordingSocket> joined(api::realtime::ConnectionManager& hub) {
        auto socket = std::make_shared<RecordingSocket>();
        hub.connect(socket, "recorder", api::Json{{"type", "connected"}});
        socket->take();
        return socket;
    }

    bool send(const api::http::Frame& frame) override {
        std::lock_guard lock(mutex_);
        texts_.emplace_back(frame.payload());
        return true;
    }
    void close(std::uint16_t) override {}
    void close_at(std::chrono::steady_clock::time_point, std::uint16_t) override {}

    // The events received since the last call, in order.
    std::vector<api::Json> take() {
        std::lock_guard lock(mutex_);
        std::vector<api::Json> events;
        for (const std::string& text : texts_) events.push_back(api::Json::parse(text));
        texts_.clear();
        return events;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> texts_;
};

}  // namespace teskar::test
