/*
 * A background thread wakes about once a second, asks the schedule and runs the callback, while
 * request threads touch only the atomic counter.
 */
#include "app/platform/heap_trimmer.hpp"

#include "app/platform/heap_trim_schedule.hpp"

namespace teskar::api {

HeapTrimmer::HeapTrimmer(std::function<void()> give_back)
    : give_back_(std::move(give_back)), thread_([this] { watch(); }) {}

HeapTrimmer::~HeapTrimmer() { stop(); }

void HeapTrimmer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    // A second call, such as the destructor's after an explicit stop, finds nothing to join.
    if (thread_.joinable()) thread_.join();
}

void HeapTrimmer::watch() {
    HeapTrimSchedule schedule(HeapTrimSchedule::Clock::now());
    std::unique_lock lock(mutex_);
    while (!stop_.wait_for(lock, HeapTrimSchedule::kLook, [this] { return stopping_; })) {
        if (!schedule.trim_now(requests_.load(std::memory_order_relaxed),
                               HeapTrimSchedule::Clock::now()))
            continue;
        // Unlocked so that stop() can set its flag during a long give-back.
        lock.unlock();
        give_back_();
        lock.lock();
    }
}

}  // namespace teskar::api
