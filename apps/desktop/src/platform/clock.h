#pragma once

#include <chrono>

namespace teskar::desktop {

// A monotonic clock and the pause of the calling thread.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::chrono::steady_clock::time_point now() = 0;
    virtual void sleep_for(std::chrono::milliseconds duration) = 0;
};

}  // namespace teskar::desktop
