/*
 * Keeps the open sockets in a vector that is never changed, behind a shared pointer. Joining and
 * leaving build a new vector and swap the pointer under mutex_; broadcast and size copy the
 * pointer and work on that snapshot. disconnect, close_user and the clean-up after a broadcast
 * remove entries through take_out, each with its own condition.
 */
#include "app/realtime/manager.hpp"

#include <algorithm>
#include <utility>

namespace teskar::api::realtime {

void ConnectionManager::connect(const std::shared_ptr<http::WebSocket>& socket,
                                std::string username, const Json& greeting) {
    const http::Frame frame = http::Frame::text(greeting.dump());
    std::lock_guard lock(mutex_);
    const bool known = std::any_of(entries_->begin(), entries_->end(),
                                   [&](const Entry& entry) { return entry.socket == socket; });
    // Queued under the lock, so no broadcast snapshot falls between greeting and joining.
    if (known || !socket->send(frame)) return;
    // Copies the whole list, because a broadcast may be walking the current one without the lock.
    auto entries = std::make_shared<Entries>(*entries_);
    entries->push_back({socket, std::move(username)});
    entries_ = std::move(entries);
}

void ConnectionManager::disconnect(const http::WebSocket& socket) {
    take_out([&](const Entry& entry) { return entry.socket.get() == &socket; });
}

void ConnectionManager::broadcast(const Json& event) noexcept {
    try {
        const http::Frame frame = http::Frame::text(event.dump());
        const std::shared_ptr<const Entries> entries = snapshot();
        // Bare addresses are enough: the snapshot in entries owns the sockets until the function
        // returns, so none of these addresses can be reused meanwhile.
        std::vector<const http::WebSocket*> refused;
        for (const Entry& entry : *entries)
            if (!entry.socket->send(frame)) refused.push_back(entry.socket.get());
        if (refused.empty()) return;
        take_out([&](const Entry& entry) {
            return std::find(refused.begin(), refused.end(), entry.socket.get()) != refused.end();
        });
    } catch (...) {
        // A broadcast is a notification: the publishing route answers regardless.
    }
}

std::size_t ConnectionManager::close_user(std::string_view username, std::uint16_t code) {
    const Entries closing =
        take_out([&](const Entry& entry) { return entry.username == username; });
    // take_out has released the lock by now. A disconnect that follows the close finds no entry
    // and changes nothing.
    for (const Entry& entry : closing) entry.socket->close(code);
    return closing.size();
}

std::size_t ConnectionManager::size() const { return snapshot()->size(); }

std::shared_ptr<const ConnectionManager::Entries> ConnectionManager::snapshot() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

template <class Leaving>
ConnectionManager::Entries ConnectionManager::take_out(Leaving leaving) {
    Entries left;
    std::shared_ptr<const Entries> previous;  // let go of after the lock
    std::lock_guard lock(mutex_);
    // leaving runs here and again in the loop below, so it must give the same answer both times.
    // With no match the current vector stays and no new one is built.
    if (std::none_of(entries_->begin(), entries_->end(), leaving)) return left;
    auto staying = std::make_shared<Entries>();
    for (const Entry& entry : *entries_) (leaving(entry) ? left : *staying).push_back(entry);
    previous = std::exchange(entries_, std::move(staying));
    return left;
}

}  // namespace teskar::api::realtime
