#include "app/http/socket_connection.hpp"

#include <algorithm>
#include <asio/bind_executor.hpp>
#include <asio/post.hpp>
#include <asio/write.hpp>
#include <restinio/utils/base64.hpp>
#include <restinio/utils/sha1.hpp>

namespace teskar::api::http {
namespace {

// A write group not written within this long means a peer that stopped reading.
constexpr auto kWriteTimeLimit = std::chrono::minutes(5);
// After the server's close frame, how long the peer has to answer with its own.
constexpr auto kCloseReplyWait = std::chrono::seconds(5);
// Read at once from a socket that has bytes waiting.
constexpr std::size_t kReadBytes = 16 * 1024;

std::string accept_key(const restinio::request_t& request) {
    constexpr const char* kKeySuffix = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";  // RFC 6455
    const auto digest = restinio::utils::sha1::make_digest(
        request.header().get_field(restinio::http_field::sec_websocket_key) + kKeySuffix);
    return restinio::utils::base64::encode(restinio::utils::sha1::to_string(digest));
}

// The 101 answer, as RESTinio's own upgrade writes it.
std::string switching_protocols(const restinio::request_t& request) {
    restinio::http_header_fields_t fields;
    fields.set_field(restinio::http_field::sec_websocket_accept, accept_key(request));
    fields.set_field(restinio::http_field::upgrade, "websocket");
    restinio::http_response_header_t header{restinio::status_switching_protocols()};
    header.swap_fields(fields);
    header.connection(restinio::http_connection_header_t::upgrade);
    return restinio::impl::create_header_string(
        header, restinio::impl::content_length_field_presence_t::skip_content_length);
}

std::string status_code_bytes(std::uint16_t code) {
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

}  // namespace

SocketConnection::Io::Io(asio::ip::tcp::socket socket_taken, LifetimeMonitor place)
    : socket(std::move(socket_taken)),
      strand(socket.get_executor()),
      deadline(socket.get_executor()),
      expiry(socket.get_executor()),
      window(socket.get_executor()),
      slot(std::move(place)) {
    // Reads take what is there and never wait (read_more waits for the bytes first).
    socket.non_blocking(true);
}

SocketConnection::SocketConnection(asio::io_context& loop,
                                   std::function<void(const WebSocket&)> on_close)
    : loop_(loop), on_close_(std::move(on_close)) {}

// As ws::upgrade() does it, keeping the socket for our own reading and writing.
void SocketConnection::upgrade(restinio::request_t& request) {
    using HttpConnection = restinio::impl::connection_t<ServerTraits>;
    auto http_connection = std::move(restinio::impl::access_req_connection(request));
    if (!http_connection) throw restinio::exception_t{"no connection for upgrade: already moved"};
    auto answer = std::make_shared<const std::string>(switching_protocols(request));
    auto internals = dynamic_cast<HttpConnection&>(*http_connection).move_upgrade_internals();
    std::lock_guard lock(mutex_);
    io_ = std::make_unique<Io>(std::move(internals.m_socket),
                               std::move(internals.m_lifetime_monitor));
    queue(std::move(answer));
}

template <class Work>
void SocketConnection::on_strand(Work work) {
    if (!loop_gone_) asio::post(io_->strand, std::move(work));
}

void SocketConnection::start_reading() {
    on_strand([self = shared_from_this()] {
        if (self->io_->reading) return;
        self->io_->reading = true;
        self->read_more();
    });
}

// Waits for the peer's bytes without a buffer of the connection's own (an idle socket
// holds none), then reads what came into one on the stack.
void SocketConnection::read_more() {
    Io& io = *io_;
    io.socket.async_wait(
        asio::ip::tcp::socket::wait_read,
        asio::bind_executor(io.strand, [self = shared_from_this()](const asio::error_code& error) {
            self->on_readable(error);
        }));
}

void SocketConnection::on_readable(const asio::error_code& error) {
    if (loop_gone_) return;
    Io& io = *io_;
    std::array<char, kReadBytes> buffer;
    asio::error_code read_error = error;
    const std::size_t length =
        read_error ? 0 : io.socket.read_some(asio::buffer(buffer), read_error);
    if (read_error == asio::error::would_block) return read_more();
    if (read_error) return shut();  // the peer went, or the socket was shut
    std::string_view bytes(buffer.data(), length);
    while (auto event = io.reader.next(bytes)) {
        if (event->kind == FrameReader::Event::Kind::Ping) {
            send(Frame(Frame::Opcode::Pong, event->payload));
            continue;
        }
        // The peer's close, or a frame it may not send: nothing more is read, and the TCP
        // connection ends once the close frame in answer (echoing the peer's code) is out.
        io.peer_closed = true;
        if (io.close_sent) return shut();
        end(Ending::WithCloseFrame, event->kind == FrameReader::Event::Kind::Close
                                        ? event->payload.substr(0, 2)
                                        : status_code_bytes(event->code));
        return;
    }
    read_more();
}

void SocketConnection::detach() {
    std::unique_ptr<Io> io;
    std::lock_guard lock(mutex_);
    ended_ = true;
    loop_gone_ = true;
    queued_.clear();
    io = std::move(io_);
}

void SocketConnection::queue(std::shared_ptr<const std::string> bytes) {
    queued_bytes_ += bytes->size();
    queued_.push_back(std::move(bytes));
    if (!std::exchange(writing_, true))
        on_strand([self = shared_from_this()] { self->write_when_due(); });
}

bool SocketConnection::send(const Frame& frame) {
    {
        std::lock_guard lock(mutex_);
        if (ended_ || !io_) return false;
        if (queued_bytes_ + writing_bytes_ + frame.size() <= kMaxUnsentBytes) {
            queue(frame.wire());
            return true;
        }
    }
    end(Ending::Abort);
    return false;
}

// On the strand rather than at once, so that the frames queued until it runs (the rest of
// a burst) go out in the same write.
void SocketConnection::write_when_due() {
    Io& io = *io_;
    const auto due = io.last_write + kWriteWindow;
    if (due <= std::chrono::steady_clock::now()) return write_queued();
    io.window.expires_at(due);
    io.window.async_wait(asio::bind_executor(
        io.strand, [self = shared_from_this()](const asio::error_code& cancelled) {
            if (!cancelled && !self->loop_gone_) self->write_queued();
        }));
}

void SocketConnection::write_queued() {
    std::vector<std::shared_ptr<const std::string>> items;
    bool closing = false;
    {
        std::lock_guard lock(mutex_);
        if (queued_.empty() || loop_gone_) {
            writing_ = false;
            return;
        }
        items.swap(queued_);
        writing_bytes_ = std::exchange(queued_bytes_, 0);
        closing = std::exchange(close_queued_, false);
    }
    Io& io = *io_;
    io.last_write = std::chrono::steady_clock::now();
    std::vector<asio::const_buffer> buffers;
    buffers.reserve(items.size());
    for (const auto& item : items) buffers.push_back(asio::buffer(*item));
    asio::async_write(
        io.socket, buffers,
        asio::bind_executor(io.strand, [self = shared_from_this(), items = std::move(items),
                                        closing](const asio::error_code& error, std::size_t) {
            self->written(error, closing);
        }));
    io.deadline.expires_after(kWriteTimeLimit);
    io.deadline.async_wait(asio::bind_executor(
        io.strand, [self = shared_from_this()](const asio::error_code& cancelled) {
            if (!cancelled && !self->loop_gone_) self->shut();
        }));
}

void SocketConnection::written(const asio::error_code& error, bool closing) {
    if (loop_gone_) return;
    {
        std::lock_guard lock(mutex_);
        writing_bytes_ = 0;
    }
    Io& io = *io_;
    io.deadline.cancel();
    if (error) return shut();
    if (!closing) {
        {
            std::lock_guard lock(mutex_);
            if (queued_.empty()) {
                writing_ = false;
                return;
            }
        }
        return write_when_due();
    }
    io.close_sent = true;
    if (io.peer_closed) return shut();
    // The peer answers with its close frame; read for it (skipping whatever comes first).
    io.deadline.expires_after(kCloseReplyWait);
    io.deadline.async_wait(asio::bind_executor(
        io.strand, [self = shared_from_this()](const asio::error_code& cancelled) {
            if (!cancelled && !self->loop_gone_) self->shut();
        }));
    if (!io.reading) {
        io.reading = true;
        read_more();
    }
}

void SocketConnection::shut() {
    end(Ending::Abort);
    Io& io = *io_;
    if (!io.socket.is_open()) return;
    asio::error_code ignored;
    io.socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    io.socket.close(ignored);
    io.deadline.cancel();
    io.expiry.cancel();
    io.window.cancel();
    // The server may take another connection in its place.
    LifetimeMonitor released = std::move(io.slot);
}

void SocketConnection::close(std::uint16_t code) {
    end(Ending::WithCloseFrame, status_code_bytes(code));
}

void SocketConnection::close_at(std::chrono::steady_clock::time_point deadline,
                                std::uint16_t code) {
    on_strand([self = shared_from_this(), deadline, code] {
        Io& io = *self->io_;
        io.expiry.expires_at(deadline);
        io.expiry.async_wait(
            asio::bind_executor(io.strand, [self, code](const asio::error_code& cancelled) {
                if (!cancelled && !self->loop_gone_) self->close(code);
            }));
    });
}

void SocketConnection::end(Ending how, std::string close_payload) {
    bool abort = false;
    {
        std::lock_guard lock(mutex_);
        if (ended_ || !io_) return;
        ended_ = true;
        if (how == Ending::WithCloseFrame) {
            close_queued_ = true;
            queue(Frame(Frame::Opcode::Close, close_payload).wire());
        } else {
            // A peer that reads nothing would never get a close frame: its connection is
            // dropped with whatever waits for it.
            queued_.clear();
            queued_bytes_ = 0;
            abort = true;
        }
        if (abort) on_strand([self = shared_from_this()] { self->shut(); });
    }
    if (!loop_gone_)
        asio::post(loop_, [self = shared_from_this()] {
            if (self->on_close_) self->on_close_(*self);
        });
}

void SocketRegistry::add(const std::shared_ptr<SocketConnection>& connection) {
    std::lock_guard lock(mutex_);
    std::erase_if(connections_, [](const auto& weak) { return weak.expired(); });
    connections_.push_back(connection);
}

void SocketRegistry::detach_all() {
    std::vector<std::weak_ptr<SocketConnection>> connections;
    {
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    for (const auto& weak : connections)
        if (auto connection = weak.lock()) connection->detach();
}

}  // namespace teskar::api::http
