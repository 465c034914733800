#pragma once

#include <chrono>
#include <cstdint>

namespace teskar::api {

// When to give the heap's free memory back to the kernel. The allocator keeps what
// answers free for the next ones (keep_freed_heap_for_reuse), which the answer path
// needs at full load; but kept for good, a burst's peak stays with an idle service.
// So the heap is trimmed in a lull: at the first quiet second (fewer than kQuietRequests
// requests begun in it) after a busier one, and at most every kTrickleInterval while
// a trickle of requests goes on. A service at load is never trimmed; one at rest only
// once.
class HeapTrimSchedule {
  public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::uint64_t kQuietRequests = 16;
    static constexpr std::chrono::seconds kLook{1};
    static constexpr std::chrono::seconds kTrickleInterval{30};

    explicit HeapTrimSchedule(Clock::time_point start) : last_trim_(start), last_look_(start) {}

    // Called about every kLook with the number of requests begun so far (a counter that
    // only grows): true when the heap is to be trimmed now.
    bool trim_now(std::uint64_t requests, Clock::time_point now);

  private:
    Clock::time_point last_trim_;
    Clock::time_point last_look_;
    std::uint64_t requests_at_look_ = 0;
    bool busy_since_trim_ = false;
    bool requests_since_trim_ = false;
};

}  // namespace teskar::api
