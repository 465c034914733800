#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace boost::asio {
class io_context;
}

namespace teskar::test {

// One event-loop thread shared by WebSocket clients.
class WsLoop {
  public:
    WsLoop();
    ~WsLoop();
    WsLoop(const WsLoop&) = delete;
    WsLoop& operator=(const WsLoop&) = delete;

    boost::asio::io_context& context() { return *context_; }

  private:
    std::unique_ptr<boost::asio::io_context> context_;
    std::shared_ptr<void> work_;
    std::thread thread_;
};

// The HTTP status of a WebSocket handshake to 127.0.0.1:`port` that the server did not
// upgrade; 101 when it did (the socket is then closed at once).
int handshake_status(int port, const std::string& target);

// A real WebSocket client (Boost.Beast) on 127.0.0.1. Reads all the time on its loop
// and keeps every text frame; answers the server's close frame.
class WsClient {
  public:
    using TextHandler = std::function<void(const std::string&)>;

    // Connects and upgrades; throws std::runtime_error when either fails. `on_text`
    // runs on the loop for every text frame, besides keeping it (unless `keep_texts` is
    // false: then frames are only counted). A client made with `reading` false never
    // reads, like a stalled browser tab.
    WsClient(WsLoop& loop, int port, const std::string& target, TextHandler on_text = {},
             bool reading = true, bool keep_texts = true);
    ~WsClient();
    WsClient(const WsClient&) = delete;
    WsClient& operator=(const WsClient&) = delete;

    // The next text frame not taken yet; nothing when none came in time or the
    // connection ended.
    std::optional<std::string> next_text(std::chrono::milliseconds timeout);
    // The close code the server sent, once the connection ended within the time;
    // -1 for an end without a close frame. Nothing while it is still open.
    std::optional<int> wait_for_close(std::chrono::milliseconds timeout);
    // How many text frames arrived so far.
    std::size_t texts_received() const;

    void send_text(const std::string& text);
    // Sends a ping frame (one at a time: Beast allows no second ping while one is being
    // written); the pongs that come back are kept in order.
    void ping(const std::string& payload);
    // The payload of the next pong not taken yet; nothing when none came in time.
    std::optional<std::string> next_pong(std::chrono::milliseconds timeout);
    // Drops the TCP connection without a close handshake, as a killed process would.
    void kill();

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace teskar::test
