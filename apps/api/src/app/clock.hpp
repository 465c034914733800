#pragma once

#include <atomic>
#include <chrono>

#include "app/datetime.hpp"

namespace teskar::api {

// Where the service reads the current UTC time. Rules take a Clock (or a moment read
// from one) so that tests set exact moments instead of sleeping.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;
};

// The computer's clock.
const Clock& system_clock();

// A clock that stands where a test puts it. Thread-safe.
class SettableClock final : public Clock {
  public:
    explicit SettableClock(DateTime start) : micros_(start.micros) {}

    DateTime now() const override { return {micros_.load(std::memory_order_relaxed)}; }
    void set(DateTime moment) { micros_.store(moment.micros, std::memory_order_relaxed); }
    void advance(std::chrono::microseconds by) {
        micros_.fetch_add(by.count(), std::memory_order_relaxed);
    }

  private:
    std::atomic<std::int64_t> micros_;
};

}  // namespace teskar::api
