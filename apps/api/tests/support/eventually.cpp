/*
 * Polls a condition against a steady clock, testing the condition before the time, so that even a
 * deadline of zero gives it one try.
 */
#include "support/eventually.hpp"

#include <thread>

namespace teskar::test {

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done())
        if (std::chrono::steady_clock::now() > end)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

}  // namespace teskar::test
