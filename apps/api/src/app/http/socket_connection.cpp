#include "app/http/socket_connection.hpp"

#include <algorithm>
#include <asio/post.hpp>

namespace teskar::api::http {

namespace ws = restinio::websocket::basic;

SocketConnection::SocketConnection(asio::io_context& loop,
                                   std::function<void(const WebSocket&)> on_close)
    : loop_(loop), on_close_(std::move(on_close)) {}

void SocketConnection::attach(ws::ws_handle_t handle) {
    std::lock_guard lock(mutex_);
    if (ended_) return;  // closed before the upgrade finished: ws_t's destructor shuts it
    handle_ = std::move(handle);
}

void SocketConnection::receive(const ws::message_t& message) {
    switch (message.opcode()) {
        case ws::opcode_t::ping_frame:
            send_frame(ws::opcode_t::pong_frame, message.payload(), {});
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
    std::optional<asio::steady_timer> timer;
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        loop_gone_ = true;
        handle = std::move(handle_);
        timer = std::move(close_timer_);
        close_timer_.reset();
    }
}

void SocketConnection::send_text(std::string text, std::function<void(bool)> written) {
    send_frame(ws::opcode_t::text_frame, std::move(text), std::move(written));
}

void SocketConnection::send_frame(ws::opcode_t opcode, std::string payload,
                                  std::function<void(bool)> written) {
    bool queued = false;
    {
        std::lock_guard lock(mutex_);
        queued = send_frame_locked(opcode, std::move(payload), std::move(written));
    }
    if (!queued) end(Ending::Abort);
}

bool SocketConnection::send_frame_locked(ws::opcode_t opcode, std::string payload,
                                         std::function<void(bool)> written) {
    // RESTinio may report after this object is gone, or inline while the lock is held.
    auto report = [weak = weak_from_this(), written = std::move(written)](bool ok) {
        auto self = weak.lock();
        if (written && self && !self->loop_gone_)
            asio::post(self->loop_, [written, ok] { written(ok); });
    };
    if (ended_ || !handle_) {
        report(false);
        return true;
    }
    if (unsent_->load() >= kMaxUnsentFrames) {
        report(false);
        return false;
    }
    unsent_->fetch_add(1);
    try {
        handle_->send_message(ws::final_frame, opcode,
                              restinio::writable_item_t{std::move(payload)},
                              [report, unsent = unsent_](const asio::error_code& error) {
                                  unsent->fetch_sub(1);
                                  report(!error);
                              });
    } catch (const std::exception&) {
        unsent_->fetch_sub(1);
        report(false);
    }
    return true;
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
    {
        std::lock_guard lock(mutex_);
        if (ended_) return;
        ended_ = true;
        if (close_timer_) close_timer_->cancel();
        handle = std::move(handle_);
        if (how == Ending::WithCloseFrame && handle) {
            try {
                handle->send_message(ws::final_frame, ws::opcode_t::connection_close_frame,
                                     restinio::writable_item_t{ws::status_code_to_bin(
                                         static_cast<ws::status_code_t>(code))});
            } catch (const std::exception&) {
                // The connection is gone already; dropping the handle finishes it.
            }
        }
    }
    // Outside the lock: the handle's calls and its destructor talk to RESTinio. A peer
    // that reads nothing would never get a close frame, so its connection is dropped
    // with whatever waits for it.
    if (how == Ending::Abort && handle) handle->kill();
    handle.reset();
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
