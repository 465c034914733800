/*
 * Counts request-body bytes against a shared bound without a lock, and keeps each connection's
 * part in a ring that is emptied in answer order.
 */
#include "app/http/body_budget.hpp"

namespace teskar::api::http {

bool BodyBudget::take(std::uint64_t bytes) {
    std::uint64_t held = held_.load(std::memory_order_relaxed);
    do {
        // Subtracting avoids the overflow that held + bytes could cause; it relies on `held` never
        // passing the bound. A failed exchange reloads `held`, so the check is made again.
        if (bytes > bound_ - held) return false;
    } while (!held_.compare_exchange_weak(held, held + bytes, std::memory_order_relaxed));
    return true;
}

void BodyBudget::give_back(std::uint64_t bytes) {
    held_.fetch_sub(bytes, std::memory_order_relaxed);
}

bool HeldBodies::hold(BodyBudget& budget, std::uint64_t bytes) {
    if (bytes == 0) return true;
    if (!budget.take(bytes)) return false;
    if (count_ > 0 && (newest().request == begun_ || count_ == kHeld)) {
        // With all 8 slots in use, request 9 joins the newest slot and renumbers it 9, so the
        // bytes of request 8 also wait for answer 9.
        newest().request = begun_;
        newest().bytes += bytes;
    } else {
        ++count_;
        newest() = {begun_, bytes};
    }
    return true;
}

void HeldBodies::answered(BodyBudget& budget) {
    ++answered_;
    while (count_ > 0 && held_[first_].request <= answered_) {
        budget.give_back(held_[first_].bytes);
        first_ = (first_ + 1) % kHeld;
        --count_;
    }
}

void HeldBodies::release_all(BodyBudget& budget) {
    for (; count_ > 0; --count_, first_ = (first_ + 1) % kHeld)
        budget.give_back(held_[first_].bytes);
    // Counts the abandoned requests as answered, so that a later request is not matched with their
    // answers.
    answered_ = begun_;
}

}  // namespace teskar::api::http
