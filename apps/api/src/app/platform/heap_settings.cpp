#include "app/platform/heap_settings.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace teskar::api {
namespace {

// What a heap keeps free at its top before it is trimmed, and the size from which a
// block is mapped on its own. Setting either also stops glibc's moving thresholds.
constexpr int kTrimThreshold = 64 * 1024 * 1024;
constexpr int kMapThreshold = 4 * 1024 * 1024;
// While the heap is given back: glibc's own threshold, and a block that takes the path
// of a free that trims its heap (at least 64 KiB, below kMapThreshold).
constexpr int kGivingBackThreshold = 128 * 1024;
constexpr std::size_t kTrimmingBlock = 128 * 1024;

// Where the jobs of one release meet, until all came or the deadline passed.
class Meeting {
  public:
    Meeting(std::size_t expected, std::chrono::steady_clock::time_point deadline)
        : expected_(expected), deadline_(deadline) {}

    void arrive_and_wait() {
        std::unique_lock lock(mutex_);
        if (++arrived_ >= expected_) everyone_.notify_all();
        wait(lock);
    }
    void wait() {
        std::unique_lock lock(mutex_);
        wait(lock);
    }

  private:
    void wait(std::unique_lock<std::mutex>& lock) {
        everyone_.wait_until(lock, deadline_, [this] { return arrived_ >= expected_; });
    }

    const std::size_t expected_;
    const std::chrono::steady_clock::time_point deadline_;
    std::mutex mutex_;
    std::condition_variable everyone_;
    std::size_t arrived_ = 0;
};

// A free on this thread's heap that trims its top. The volatile pointer keeps the
// compiler from leaving out the pair.
void trim_own_heap_top() {
    void* volatile block = std::malloc(kTrimmingBlock);
    std::free(block);
}

}  // namespace

void keep_freed_heap_for_reuse() {
#if defined(__GLIBC__)
    ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
    ::mallopt(M_MMAP_THRESHOLD, kMapThreshold);
#endif
}

void give_back_freed_heap([[maybe_unused]] const PostToThread& post,
                          [[maybe_unused]] std::size_t threads,
                          [[maybe_unused]] std::chrono::milliseconds within) {
#if defined(__GLIBC__)
    ::mallopt(M_TRIM_THRESHOLD, kGivingBackThreshold);
    const auto meeting =
        std::make_shared<Meeting>(threads, std::chrono::steady_clock::now() + within);
    for (std::size_t i = 0; i < threads; ++i)
        post([meeting] {
            trim_own_heap_top();
            meeting->arrive_and_wait();
        });
    meeting->wait();
    ::malloc_trim(0);
    ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
#endif
}

}  // namespace teskar::api
