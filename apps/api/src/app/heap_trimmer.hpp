#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace teskar::api {

// Trims the process's heap on the HeapTrimSchedule, from a thread of its own, so that
// no answer waits for it.
class HeapTrimmer {
  public:
    HeapTrimmer();   // starts the thread
    ~HeapTrimmer();  // ends it
    HeapTrimmer(const HeapTrimmer&) = delete;
    HeapTrimmer& operator=(const HeapTrimmer&) = delete;

    // A request began: one relaxed increment, for any thread.
    void note_request() { requests_.fetch_add(1, std::memory_order_relaxed); }

  private:
    void watch();

    std::atomic<std::uint64_t> requests_{0};
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace teskar::api
