#include "app/http/socket_connection.hpp"

#include <algorithm>
#include <asio/post.hpp>

#include "app/http/server_traits.hpp"

namespace teskar::api::http {

namespace ws = restinio::websocket::basic;

namespace {

// Hands each frame the peer sends to its connection while the connection lives.
struct Receiver {
    std::weak_ptr<SocketConnection> connection;

    void operator()(const ws::ws_handle_t&, const ws::message_handle_t& message) const {
        if (auto self = connection.lock()) self->receive(*message);
    }
};

std::string accept_key(const restinio::request_t& request) {
    constexpr const char* kKeySuffix = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";  // RFC 6455
    const auto digest = restinio::utils::sha1::make_digest(
        request.header().get_field(restinio::http_field::sec_websocket_key) + kKeySuffix);
    return restinio::utils::base64::encode(restinio::utils::sha1::to_string(digest));
}

std::string status_code_bytes(std::uint16_t code) {
    return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

}  // namespace

SocketConnection::SocketConnection(asio::io_context& loop,
                                   std::function<void(const WebSocket&)> on_close)
    : loop_(loop), on_close_(std::move(on_close)) {}

// As ws::upgrade() does it, keeping the connection object as well as the handle.
void SocketConnection::upgrade(restinio::request_t& request) {
    using HttpConnection = restinio::impl::connection_t<ServerTraits>;
    using WsConnection = ws::impl::ws_connection_t<ServerTraits, Receiver>;

    auto http_connection = std::move(restinio::impl::access_req_connection(request));
    if (!http_connection) throw restinio::exception_t{"no connection for upgrade: already moved"};
    auto& upgraded = dynamic_cast<HttpConnection&>(*http_connection);
    auto internals = upgraded.move_upgrade_internals();
    auto connection = std::make_shared<WsConnection>(
        upgraded.connection_id(), std::move(internals.m_settings), std::move(internals.m_socket),
        std::move(internals.m_lifetime_monitor), Receiver{weak_from_this()});

    restinio::http_header_fields_t fields;
    fields.set_field(restinio::http_field::sec_websocket_accept, accept_key(request));
    fields.set_field(restinio::http_field::upgrade, "websocket");
    restinio::http_response_header_t header{restinio::status_switching_protocols()};
    header.swap_fields(fields);
    header.connection(restinio::http_connection_header_t::upgrade);
    restinio::writable_items_container_t response;
    response.emplace_back(restinio::impl::create_header_string(
        header, restinio::impl::content_length_field_presence_t::skip_content_length));
    connection->write_data(restinio::write_group_t{std::move(response)}, false);

    auto handle = std::make_shared<ws::ws_t>(connection, request.remote_endpoint());
    {
        std::lock_guard lock(mutex_);
        if (ended_) return;  // closed before the upgrade finished: ws_t's destructor shuts it
        handle_ = handle;
        connection_ = connection;
    }
    activate(*handle);
}

void SocketConnection::receive(const ws::message_t& message) {
    switch (message.opcode()) {
        case ws::opcode_t::ping_frame:
            send(Frame(Frame::Opcode::Pong, message.payload()));
            return;
        case ws::opcode_t::connection_close_frame:
            // RESTinio has answered the peer's close frame already.
            end(Ending::Quietly);
            return;
        default:
            return;
    }
}

void SocketConnection::detach() {
    ws::ws_handle_t handle;
    ws::impl::ws_connection_handle_t connection;
    std::optional<asio::steady_timer> close_timer;
    std::optional<asio::steady_timer> write_timer;
    restinio::writable_items_container_t queued;
    std::lock_guard lock(mutex_);
    ended_ = true;
    loop_gone_ = true;
    handle = std::move(handle_);
    connection = std::move(connection_);
    close_timer = std::move(close_timer_);
    close_timer_.reset();
    write_timer = std::move(write_timer_);
    write_timer_.reset();
    queued.swap(queued_);
}

bool SocketConnection::send(const Frame& frame) {
    bool start = false;
    bool cut_off = false;
    {
        std::lock_guard lock(mutex_);
        if (ended_ || !connection_) return false;
        if (queued_bytes_ + writing_bytes_ + frame.size() > kMaxUnsentBytes) {
            cut_off = true;
        } else {
            queued_.emplace_back(frame.wire());
            queued_bytes_ += frame.size();
            start = !std::exchange(writing_, true);
        }
    }
    if (cut_off) {
        end(Ending::Abort);
        return false;
    }
    if (start) post_write();
    return true;
}

// On the loop rather than here, so that the frames queued until it runs (the rest of
// a burst) go out in the same write.
void SocketConnection::post_write() {
    if (loop_gone_) return;
    {
        std::lock_guard lock(mutex_);
        const auto due = last_write_ + kWriteWindow;
        if (due > std::chrono::steady_clock::now()) {
            if (!write_timer_) write_timer_.emplace(loop_);
            write_timer_->expires_at(due);
            // Cancelled only with the connection detached, which write_queued sees.
            write_timer_->async_wait(
                [self = shared_from_this()](const asio::error_code&) { self->write_queued(); });
            return;
        }
    }
    asio::post(loop_, [self = shared_from_this()] { self->write_queued(); });
}

void SocketConnection::write_queued() {
    ws::impl::ws_connection_handle_t connection;
    ws::ws_handle_t handle;  // let go of once the close frame is handed over
    restinio::writable_items_container_t items;
    bool closing = false;
    {
        std::lock_guard lock(mutex_);
        if (queued_.empty() || !connection_ || loop_gone_) {
            writing_ = false;
            return;
        }
        items.swap(queued_);
        writing_bytes_ = std::exchange(queued_bytes_, 0);
        last_write_ = std::chrono::steady_clock::now();
        closing = std::exchange(close_queued_, false);
        connection = connection_;
        if (closing) {
            handle = std::move(handle_);
            connection_.reset();
        }
    }
    restinio::write_group_t group(std::move(items));
    // Runs on the connection's strand once the whole group is written or has failed,
    // also when RESTinio lets go of the group unwritten. It keeps this connection alive:
    // a close frame queued meanwhile (the hub has let go of the socket) must still go out,
    // or the handle's destructor would close with its own code.
    group.after_write_notificator(
        [self = shared_from_this()](const asio::error_code& error) { self->written(!error); });
    try {
        connection->write_data(std::move(group), closing);
    } catch (const std::exception&) {
        end(Ending::Abort);
    }
}

void SocketConnection::written(bool ok) {
    if (loop_gone_) return;
    {
        std::lock_guard lock(mutex_);
        writing_bytes_ = 0;
    }
    if (!ok) {
        end(Ending::Abort);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (queued_.empty()) {
            writing_ = false;
            return;
        }
    }
    post_write();
}

void SocketConnection::close(std::uint16_t code) { end(Ending::WithCloseFrame, code); }

void SocketConnection::close_at(std::chrono::steady_clock::time_point deadline,
                                std::uint16_t code) {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    close_timer_.emplace(loop_, deadline);
    close_timer_->async_wait([weak = weak_from_this(), code](const asio::error_code& error) {
        if (error) return;  // cancelled: the connection ended first
        if (auto self = weak.lock()) self->end(Ending::WithCloseFrame, code);
    });
}

void SocketConnection::end(Ending how, std::uint16_t code) {
    ws::ws_handle_t handle;
    ws::impl::ws_connection_handle_t connection;
    restinio::writable_items_container_t dropped;
    bool start = false;
    {
        std::lock_guard lock(mutex_);
        if (ended_) return;
        ended_ = true;
        if (close_timer_) close_timer_->cancel();
        if (how == Ending::WithCloseFrame && connection_) {
            const Frame frame(Frame::Opcode::Close, status_code_bytes(code));
            queued_.emplace_back(frame.wire());
            queued_bytes_ += frame.size();
            close_queued_ = true;
            start = !std::exchange(writing_, true);
        } else {
            dropped.swap(queued_);
            queued_bytes_ = 0;
            handle = std::move(handle_);
            connection = std::move(connection_);
        }
    }
    // Outside the lock: the handle's calls and its destructor talk to RESTinio. A peer
    // that reads nothing would never get a close frame, so its connection is dropped
    // with whatever waits for it.
    if (how == Ending::Abort && handle) handle->kill();
    handle.reset();
    connection.reset();
    if (start) post_write();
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
