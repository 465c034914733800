#include "app/realtime/manager.hpp"

#include <algorithm>

namespace teskar::api::realtime {
namespace {

constexpr std::uint16_t kSendFailedCloseCode = 1011;
constexpr std::uint16_t kTooSlowCloseCode = 1008;

}  // namespace

void ConnectionManager::connect(const std::shared_ptr<http::WebSocket>& socket,
                                std::string username, const Json& greeting) {
    const std::string text = greeting.dump();
    std::lock_guard lock(mutex_);
    const bool known = std::any_of(entries_.begin(), entries_.end(),
                                   [&](const Entry& entry) { return entry.socket == socket; });
    if (known) return;
    // Queued under the lock, so no broadcast snapshot falls between greeting and joining.
    socket->send_text(text);
    entries_.push_back(
        {socket, std::move(username), std::make_shared<std::atomic<std::size_t>>(0)});
}

void ConnectionManager::disconnect(const http::WebSocket& socket) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& entry) { return entry.socket.get() == &socket; });
}

void ConnectionManager::broadcast(const Json& event) noexcept {
    try {
        const std::string text = event.dump();
        std::vector<Entry> snapshot;
        {
            std::lock_guard lock(mutex_);
            snapshot = entries_;
        }
        for (const Entry& entry : snapshot) deliver(entry, text);
    } catch (...) {
        // A broadcast is a notification: the publishing route answers regardless.
    }
}

void ConnectionManager::deliver(const Entry& entry, const std::string& text) {
    if (entry.unsent->fetch_add(1) >= max_unsent_frames_) {
        entry.unsent->fetch_sub(1);
        drop(entry.socket, kTooSlowCloseCode);
        return;
    }
    entry.socket->send_text(
        text, [this, weak = std::weak_ptr(entry.socket), unsent = entry.unsent](bool written) {
            unsent->fetch_sub(1);
            if (written) return;
            if (auto socket = weak.lock()) drop(socket, kSendFailedCloseCode);
        });
}

void ConnectionManager::drop(const std::shared_ptr<http::WebSocket>& socket, std::uint16_t code) {
    disconnect(*socket);
    socket->close(code);
}

std::size_t ConnectionManager::close_user(std::string_view username, std::uint16_t code) {
    std::vector<Entry> closing;
    {
        std::lock_guard lock(mutex_);
        auto user_first =
            std::stable_partition(entries_.begin(), entries_.end(),
                                  [&](const Entry& e) { return e.username != username; });
        closing.assign(std::make_move_iterator(user_first),
                       std::make_move_iterator(entries_.end()));
        entries_.erase(user_first, entries_.end());
    }
    for (const Entry& entry : closing) entry.socket->close(code);
    return closing.size();
}

std::size_t ConnectionManager::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace teskar::api::realtime
