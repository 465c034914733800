/*
 * Turns a growing request counter into trim decisions by comparing each look with the one before.
 * Two flags remember what has happened since the last trim, and only a trim clears them.
 */
#include "app/platform/heap_trim_schedule.hpp"

#include <algorithm>

namespace teskar::api {

bool HeapTrimSchedule::trim_now(std::uint64_t requests, Clock::time_point now) {
    const std::uint64_t begun = requests - requests_at_look_;
    const auto looked_over = now - last_look_;
    requests_at_look_ = requests;
    last_look_ = now;
    if (begun > 0) requests_since_trim_ = true;
    // A look that came late (a stalled thread) still counts its requests per second.
    const auto seconds = std::max<std::chrono::seconds::rep>(
        1, std::chrono::duration_cast<std::chrono::seconds>(looked_over).count());
    // The bar grows with the gap: after 3 seconds, 48 requests count as busy and 47 as quiet.
    if (begun >= kQuietRequests * static_cast<std::uint64_t>(seconds)) {
        busy_since_trim_ = true;
        return false;
    }
    if (!requests_since_trim_) return false;
    if (!busy_since_trim_ && now - last_trim_ < kTrickleInterval) return false;
    last_trim_ = now;
    busy_since_trim_ = false;
    requests_since_trim_ = false;
    return true;
}

}  // namespace teskar::api
