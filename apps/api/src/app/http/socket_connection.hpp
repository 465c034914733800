#pragma once

#include <array>
#include <asio/any_io_executor.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <restinio/all.hpp>
#include <string>
#include <vector>

#include "app/http/frame_reader.hpp"
#include "app/http/server_traits.hpp"
#include "app/http/web_socket.hpp"

namespace teskar::api::http {

// How long after a socket's write its next write waits, gathering the frames queued
// meanwhile. Far below what a person notices or what a page takes to act on an event (its
// reloads are a second apart), long beside the gaps of a busy stream (a few milliseconds
// between answered requests, each publishing an event to every socket).
inline constexpr std::chrono::milliseconds kWriteWindow{20};

// The server side of one upgraded connection, on the socket taken over from RESTinio.
// Frames wait in the connection's own queue while a write runs; each write takes
// everything queued (gathered, the shared frames themselves), so a burst costs a write
// per socket, not a write per frame. A busy socket writes at most once per kWriteWindow:
// the first frame after a quiet spell goes out at once, later ones join the next write,
// so a steady stream of events costs a write per window. What the peer sends is read
// with FrameReader, which keeps nothing of data frames. on_close is posted to the event
// loop, so it never runs inside a caller that holds a lock.
class SocketConnection final : public WebSocket,
                               public std::enable_shared_from_this<SocketConnection> {
  public:
    SocketConnection(asio::io_context& loop, std::function<void(const WebSocket&)> on_close);

    // Answers the upgrade request (101) and takes its socket over; nothing the peer sends
    // is read before start_reading(). Runs in the request's handler (on its connection's
    // strand). Before it every send fails. Throws as RESTinio's upgrade does.
    void upgrade(restinio::request_t& request);
    // From now on the peer's frames are read: pings get their pong, a close frame ends
    // the connection, a frame that breaks the protocol or passes the bound closes it
    // with 1002, 1007 or 1009, text is dropped unread. Nothing once the connection ends
    // (a close started before reads only for the peer's close in return). Any thread.
    void start_reading();
    // For server shutdown: lets go of the socket without touching the stopped event loop
    // again.
    void detach();

    bool send(const Frame& frame) override;
    void close(std::uint16_t code) override;
    void close_at(std::chrono::steady_clock::time_point deadline, std::uint16_t code) override;

  private:
    using LifetimeMonitor =
        restinio::connection_count_limit_types<ServerTraits>::lifetime_monitor_t;

    // What talks to the network; used on `strand` only, and gone after detach().
    struct Io {
        Io(asio::ip::tcp::socket socket, LifetimeMonitor slot);
        asio::ip::tcp::socket socket;
        asio::strand<asio::any_io_executor> strand;
        asio::steady_timer deadline;  // of the write out, or of the peer's close in return
        asio::steady_timer expiry;    // close_at
        asio::steady_timer window;    // holds a write back to the window of the last one
        std::chrono::steady_clock::time_point last_write;
        LifetimeMonitor slot;  // the connection's place in the server's budget
        FrameReader reader;
        bool reading = false;
        bool peer_closed = false;  // its close frame came, or a frame that ends the reading
        bool close_sent = false;   // the server's close frame is written
    };

    enum class Ending { WithCloseFrame, Abort };
    // Ends once: queues a close frame with `payload` behind the other frames
    // (WithCloseFrame) or drops the TCP connection at once with whatever waits (Abort),
    // then tells `on_close_`.
    void end(Ending how, std::string close_payload = {});
    void queue(std::shared_ptr<const std::string> bytes);

    // On the strand.
    void read_more();
    void on_readable(const asio::error_code& error);
    // At once after a quiet spell, else once the last write's window has passed.
    void write_when_due();
    void write_queued();
    void written(const asio::error_code& error, bool closing);
    void shut();

    // Runs `work` on the connection's strand while it has one.
    template <class Work>
    void on_strand(Work work);

    asio::io_context& loop_;
    std::function<void(const WebSocket&)> on_close_;
    std::unique_ptr<Io> io_;

    std::mutex mutex_;
    std::vector<std::shared_ptr<const std::string>> queued_;
    std::size_t queued_bytes_ = 0;
    std::size_t writing_bytes_ = 0;  // of the write group out
    bool writing_ = false;           // a write group is out, or write_queued is posted
    bool close_queued_ = false;      // the last item queued is the close frame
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
