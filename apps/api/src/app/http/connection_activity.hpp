#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace teskar::api::http {

// What the server's watch over its connections (connection_registry.hpp) knows of one
// connection: written on the connection's strand, read from the watch's thread.
class ConnectionActivity {
  public:
    using Clock = std::chrono::steady_clock;

    enum class Phase : std::uint8_t {
        Waiting,  // for the first byte of a request (or for answers to be written)
        Head,     // reading a request's head
        Body,     // reading its body
        Taken,    // the socket is no longer RESTinio's: lingering, closed or closing
    };

    // The steady clock to a few milliseconds, read for a fraction of its full cost: the
    // bounds it is compared with are seconds.
    static Clock::time_point now();

    // The connection starts `phase` at `at`; nothing once it is Taken.
    void enter(Phase phase, Clock::time_point at);
    // `bytes` of a body came at `at`.
    void received(std::uint64_t bytes, Clock::time_point at);
    // Every answer is written at `at`: the phase's time starts anew (a slow answer is not
    // the client's delay).
    void answered(Clock::time_point at);

    Phase phase() const { return phase_.load(std::memory_order_relaxed); }
    // When the phase began, and when its last bytes came.
    Clock::time_point since() const { return at(since_); }
    Clock::time_point progress() const { return at(progress_); }
    // The body's bytes so far (0 outside Body).
    std::uint64_t bytes() const { return bytes_.load(std::memory_order_relaxed); }

  private:
    static Clock::time_point at(const std::atomic<Clock::rep>& ticks) {
        return Clock::time_point(Clock::duration(ticks.load(std::memory_order_relaxed)));
    }

    std::atomic<Phase> phase_{Phase::Waiting};
    std::atomic<Clock::rep> since_{0};
    std::atomic<Clock::rep> progress_{0};
    std::atomic<std::uint64_t> bytes_{0};
};

}  // namespace teskar::api::http
