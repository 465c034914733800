// When the heap is given back: request counts second by second, and the seconds at which
// the schedule trims.
#include "app/platform/heap_trim_schedule.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace teskar::test {
namespace {

using api::HeapTrimSchedule;
using namespace std::chrono_literals;

struct Case {
    std::string name;
    // Requests begun in each look's second, one look per second.
    std::vector<std::uint64_t> per_second;
    // The looks (counted from 1) at which the heap is trimmed.
    std::vector<int> trims;
};

std::vector<std::uint64_t> repeated(std::uint64_t requests, int seconds) {
    return std::vector<std::uint64_t>(static_cast<std::size_t>(seconds), requests);
}

std::vector<std::uint64_t> joined(std::vector<std::vector<std::uint64_t>> parts) {
    std::vector<std::uint64_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(HeapTrimSchedule, TrimsInTheLullAfterABurstAndRarelyDuringATrickle) {
    const std::uint64_t quiet = HeapTrimSchedule::kQuietRequests - 1;
    const std::uint64_t busy = HeapTrimSchedule::kQuietRequests;
    const int trickle = static_cast<int>(HeapTrimSchedule::kTrickleInterval.count());
    const std::vector<Case> cases = {
        {"idle from the start", repeated(0, 120), {}},
        {"a burst, then rest: once, at the first quiet second",
         joined({repeated(2000, 10), repeated(0, 100)}),
         {11}},
        {"a burst ending in a trickle: at its first second",
         joined({repeated(busy, 5), repeated(quiet, 3)}),
         {6}},
        {"steady load is never trimmed", repeated(busy, 200), {}},
        {"two bursts: once after each",
         joined({repeated(900, 3), repeated(0, 5), repeated(900, 3), repeated(0, 5)}),
         {4, 12}},
        {"a trickle: once per interval", repeated(1, 2 * trickle + 5), {trickle, 2 * trickle}},
        {"a single request after rest, then silence: once the interval passed",
         joined({repeated(0, 3), repeated(1, 1), repeated(0, 2 * trickle)}),
         {trickle}},
    };
    for (const Case& c : cases) {
        const auto start = HeapTrimSchedule::Clock::time_point{} + 1h;
        HeapTrimSchedule schedule(start);
        std::uint64_t requests = 0;
        std::vector<int> trims;
        for (std::size_t second = 0; second < c.per_second.size(); ++second) {
            requests += c.per_second[second];
            const auto now = start + std::chrono::seconds(second + 1);
            if (schedule.trim_now(requests, now)) trims.push_back(static_cast<int>(second + 1));
        }
        EXPECT_EQ(trims, c.trims) << c.name;
    }
}

TEST(HeapTrimSchedule, ALateLookCountsRequestsPerSecond) {
    const auto start = HeapTrimSchedule::Clock::time_point{} + 1h;
    const std::uint64_t quiet = HeapTrimSchedule::kQuietRequests - 1;
    // Five seconds at a trickle's rate after a burst: quiet, so trimmed.
    HeapTrimSchedule after_burst(start);
    EXPECT_FALSE(after_burst.trim_now(5000, start + 1s));
    EXPECT_TRUE(after_burst.trim_now(5000 + 5 * quiet, start + 6s));
    // Five seconds at a busy rate: not trimmed.
    HeapTrimSchedule busy(start);
    EXPECT_FALSE(busy.trim_now(5000, start + 1s));
    EXPECT_FALSE(busy.trim_now(5000 + 5 * HeapTrimSchedule::kQuietRequests, start + 6s));
}

}  // namespace
}  // namespace teskar::test
