/*
 * Records a connection's phase, times and body bytes in relaxed atomics, which another thread may
 * read without a lock; the fields are stored one by one, so a reader can see a mix of old and new
 * values.
 */
#include "app/http/connection_activity.hpp"

#include <time.h>

namespace teskar::api::http {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

}  // namespace

// CLOCK_MONOTONIC_COARSE counts from the same start as the steady clock (CLOCK_MONOTONIC).
ConnectionActivity::Clock::time_point ConnectionActivity::now() {
    timespec time{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &time);
    return Clock::time_point(std::chrono::seconds(time.tv_sec) +
                             std::chrono::nanoseconds(time.tv_nsec));
}

void ConnectionActivity::enter(Phase phase, Clock::time_point at) {
    // Taken is final: a late handler cannot put the connection back under the reading deadlines.
    if (this->phase() == Phase::Taken) return;
    const Clock::rep ticks = at.time_since_epoch().count();
    since_.store(ticks, kRelaxed);
    progress_.store(ticks, kRelaxed);
    bytes_.store(0, kRelaxed);
    phase_.store(phase, kRelaxed);
}

void ConnectionActivity::received(std::uint64_t bytes, Clock::time_point at) {
    // A separate load and store is enough because only the connection's strand writes; a second
    // writer could lose bytes.
    bytes_.store(this->bytes() + bytes, kRelaxed);
    progress_.store(at.time_since_epoch().count(), kRelaxed);
}

void ConnectionActivity::answered(Clock::time_point at) {
    const Clock::rep ticks = at.time_since_epoch().count();
    since_.store(ticks, kRelaxed);
    progress_.store(ticks, kRelaxed);
}

}  // namespace teskar::api::http
