/*
 * Keeps the checked tokens in a map for look-ups and their texts in a queue by arrival, changed
 * together under one mutex, so the oldest can be dropped first.
 */
#include "app/security/verified_tokens.hpp"

namespace teskar::api {

VerifiedTokens::VerifiedTokens(std::size_t capacity) : capacity_(capacity) {}

std::optional<VerifiedToken> VerifiedTokens::find(std::string_view token) const {
    std::lock_guard lock(mutex_);
    const auto found = by_text_.find(token);
    if (found == by_text_.end()) return std::nullopt;
    return found->second;
}

void VerifiedTokens::keep(std::string_view token, const VerifiedToken& verified) {
    if (capacity_ == 0) return;
    std::lock_guard lock(mutex_);
    // A text already kept leaves here, so it is queued once and keeps its place in the order.
    if (!by_text_.emplace(std::string(token), verified).second) return;
    oldest_first_.emplace_back(token);
    while (oldest_first_.size() > capacity_) {
        by_text_.erase(oldest_first_.front());
        oldest_first_.pop_front();
    }
}

std::size_t VerifiedTokens::size() const {
    std::lock_guard lock(mutex_);
    return by_text_.size();
}

}  // namespace teskar::api
