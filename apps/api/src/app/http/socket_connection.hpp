#pragma once

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <restinio/all.hpp>
#include <restinio/websocket/websocket.hpp>
#include <vector>

#include "app/http/web_socket.hpp"

namespace teskar::api::http {

// The server side of one upgraded connection over RESTinio. Calls into the RESTinio
// handle are serialised by one mutex; completion callbacks are posted to the event
// loop, so none runs inside a caller that holds a lock.
class SocketConnection final : public WebSocket,
                               public std::enable_shared_from_this<SocketConnection> {
  public:
    SocketConnection(asio::io_context& loop, std::function<void(const WebSocket&)> on_close);

    // Binds the upgraded RESTinio handle; before it, every send fails.
    void attach(restinio::websocket::basic::ws_handle_t handle);
    // A frame from the peer, on the connection's strand: pings get their pong, close
    // frames (also a lost connection) end the connection, everything else is dropped
    // unread. A peer whose frames wait unwritten beyond kMaxUnsentFrames is cut off.
    void receive(const restinio::websocket::basic::message_t& message);
    // For server shutdown: lets go of the connection without touching the stopped
    // event loop again.
    void detach();

    void send_text(std::string text, std::function<void(bool)> written) override;
    void close(std::uint16_t code) override;
    void close_at(std::chrono::steady_clock::time_point deadline, std::uint16_t code) override;

  private:
    enum class Ending { Quietly, WithCloseFrame, Abort };
    // Ends once: sends a close frame with `code` (WithCloseFrame) or drops the TCP
    // connection at once (Abort), then tells `on_close_`.
    void end(Ending how, std::uint16_t code = 0);
    // Queues the frame; false when the queue is full (the frame is not sent).
    bool send_frame_locked(restinio::websocket::basic::opcode_t opcode, std::string payload,
                           std::function<void(bool)> written);
    // Queues the frame, cutting the peer off when its queue is full.
    void send_frame(restinio::websocket::basic::opcode_t opcode, std::string payload,
                    std::function<void(bool)> written);

    asio::io_context& loop_;
    std::function<void(const WebSocket&)> on_close_;
    std::mutex mutex_;
    restinio::websocket::basic::ws_handle_t handle_;
    std::optional<asio::steady_timer> close_timer_;
    bool ended_ = false;
    std::atomic<bool> loop_gone_ = false;
    // Shared with the write completions, which may outlive this object.
    std::shared_ptr<std::atomic<std::size_t>> unsent_ =
        std::make_shared<std::atomic<std::size_t>>(0);
};

// The open connections of one server, so that its shutdown can detach them all.
class SocketRegistry {
  public:
    void add(const std::shared_ptr<SocketConnection>& connection);
    void detach_all();

  private:
    std::mutex mutex_;
    std::vector<std::weak_ptr<SocketConnection>> connections_;
};

}  // namespace teskar::api::http
