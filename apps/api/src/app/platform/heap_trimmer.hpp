#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace teskar::api {

// Runs `give_back` (which hands the heap's free memory back to the kernel) on the
// HeapTrimSchedule, from a thread of its own, so that no answer waits for it.
class HeapTrimmer {
  public:
    explicit HeapTrimmer(std::function<void()> give_back);  // starts the thread
    ~HeapTrimmer();                                         // stop()
    HeapTrimmer(const HeapTrimmer&) = delete;
    HeapTrimmer& operator=(const HeapTrimmer&) = delete;

    // A request began: one relaxed increment, for any thread.
    void note_request() { requests_.fetch_add(1, std::memory_order_relaxed); }
    // Ends the thread, after a give-back that is under way; none starts afterwards.
    void stop();

  private:
    void watch();

    const std::function<void()> give_back_;
    std::atomic<std::uint64_t> requests_{0};
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace teskar::api
