#include "app/heap_trimmer.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/heap_trim_schedule.hpp"

namespace teskar::api {
namespace {

// Every arena's free pages back to the kernel, not only those at a heap's top.
void trim_heap() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace

HeapTrimmer::HeapTrimmer() : thread_([this] { watch(); }) {}

HeapTrimmer::~HeapTrimmer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    thread_.join();
}

void HeapTrimmer::watch() {
    HeapTrimSchedule schedule(HeapTrimSchedule::Clock::now());
    std::unique_lock lock(mutex_);
    while (!stop_.wait_for(lock, HeapTrimSchedule::kLook, [this] { return stopping_; })) {
        if (!schedule.trim_now(requests_.load(std::memory_order_relaxed),
                               HeapTrimSchedule::Clock::now()))
            continue;
        lock.unlock();
        trim_heap();
        lock.lock();
    }
}

}  // namespace teskar::api
