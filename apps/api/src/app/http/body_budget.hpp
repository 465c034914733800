#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace teskar::api::http {

// The bytes of request bodies the server holds at once across all its connections:
// bodies being read and bodies read whose answer is not yet written (waiting for a
// worker, or with their handler). A body's bytes are taken before it is read: its
// declared length at the end of the head, a chunked body as its chunks come. Safe to
// use from any thread.
class BodyBudget {
  public:
    explicit BodyBudget(std::uint64_t bound) : bound_(bound) {}

    // Takes `bytes`; false, taking nothing, when they would pass the bound.
    bool take(std::uint64_t bytes);
    void give_back(std::uint64_t bytes);

    std::uint64_t held() const { return held_.load(std::memory_order_relaxed); }
    std::uint64_t bound() const { return bound_; }

  private:
    const std::uint64_t bound_;
    std::atomic<std::uint64_t> held_{0};
};

// One connection's share of the budget, by request in the order the requests came
// (their answers are written in that order). Used on the connection's strand.
class HeldBodies {
  public:
    // A new request begins.
    void begin() { ++begun_; }
    // `bytes` more for the request begun last; false, holding nothing more, when the
    // budget has no room for them.
    bool hold(BodyBudget& budget, std::uint64_t bytes);
    // The oldest request not yet answered is answered: its bytes go back.
    void answered(BodyBudget& budget);
    // No request of the connection will be answered any more.
    void release_all(BodyBudget& budget);

  private:
    struct Held {
        std::uint64_t request;  // the last request whose bytes these are, counted from 1
        std::uint64_t bytes;
    };
    // Requests with a body whose answers are not written. A connection that has more
    // (pipelining beyond the server's bound) adds to the newest, held until the last of
    // those requests is answered.
    static constexpr std::size_t kHeld = 8;

    Held& newest() { return held_[(first_ + count_ - 1) % kHeld]; }

    std::array<Held, kHeld> held_{};
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    std::uint64_t begun_ = 0;
    std::uint64_t answered_ = 0;
};

}  // namespace teskar::api::http
