#pragma once

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <restinio/all.hpp>
#include <restinio/websocket/websocket.hpp>
#include <vector>

#include "app/http/web_socket.hpp"

namespace teskar::api::http {

// How long after a socket's write its next write waits, gathering the frames queued
// meanwhile. Far below what a person notices or what a page takes to act on an event (its
// reloads are a second apart), long beside the gaps of a busy stream (a few milliseconds
// between answered requests, each publishing an event to every socket).
inline constexpr std::chrono::milliseconds kWriteWindow{20};

// The server side of one upgraded connection over RESTinio. Frames wait in the
// connection's own queue while a write runs; each write takes everything queued
// (gathered, the shared frames themselves), so a burst costs a write per socket, not a
// write per frame. A busy socket writes at most once per kWriteWindow: the first frame
// after a quiet spell goes out at once, later ones join the next write, so a steady
// stream of events costs a write per window. Calls into RESTinio are made outside the
// connection's lock, and on_close is posted to the event loop, so none runs inside a
// caller that holds a lock.
class SocketConnection final : public WebSocket,
                               public std::enable_shared_from_this<SocketConnection> {
  public:
    SocketConnection(asio::io_context& loop, std::function<void(const WebSocket&)> on_close);

    // Answers the upgrade request and takes over its connection; the peer's frames go
    // to receive(). Before it, every send fails. Throws as RESTinio's upgrade does.
    void upgrade(restinio::request_t& request);
    // A frame from the peer, on the connection's strand: pings get their pong, close
    // frames (also a lost connection) end the connection, everything else is dropped
    // unread.
    void receive(const restinio::websocket::basic::message_t& message);
    // For server shutdown: lets go of the connection without touching the stopped
    // event loop again.
    void detach();

    bool send(const Frame& frame) override;
    void close(std::uint16_t code) override;
    void close_at(std::chrono::steady_clock::time_point deadline, std::uint16_t code) override;

  private:
    enum class Ending { Quietly, WithCloseFrame, Abort };
    // Ends once: queues a close frame with `code` behind the other frames
    // (WithCloseFrame) or drops the TCP connection at once with whatever waits
    // (Abort), then tells `on_close_`.
    void end(Ending how, std::uint16_t code = 0);
    // Hands everything queued to RESTinio as one write group, on the loop, at once or
    // when the window of the last write has passed; the write's completion hands on what
    // was queued meanwhile the same way. Only one write group is out at a time.
    void post_write();
    void write_queued();
    void written(bool ok);

    asio::io_context& loop_;
    std::function<void(const WebSocket&)> on_close_;
    std::mutex mutex_;
    // The handle keeps the peer's frames coming to receive(); the connection itself
    // takes write groups of many frames, which the handle cannot send.
    restinio::websocket::basic::ws_handle_t handle_;
    restinio::websocket::basic::impl::ws_connection_handle_t connection_;
    restinio::writable_items_container_t queued_;
    std::size_t queued_bytes_ = 0;
    std::size_t writing_bytes_ = 0;  // of the write group out
    bool writing_ = false;           // a write group is out, or write_queued is posted
    bool close_queued_ = false;      // the last frame queued is the close frame
    std::optional<asio::steady_timer> close_timer_;
    std::chrono::steady_clock::time_point last_write_;  // when the last write group went out
    std::optional<asio::steady_timer> write_timer_;     // holds a write back to its window
    bool ended_ = false;
    std::atomic<bool> loop_gone_ = false;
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
