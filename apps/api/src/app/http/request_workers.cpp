#include "app/http/request_workers.hpp"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace teskar::api::http {
namespace {

// Threads looking for the next job at once, and how long each looks.
constexpr std::size_t kMaxLooking = 2;
constexpr std::chrono::microseconds kLookFor{50};

void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

RequestWorkers::RequestWorkers(std::size_t threads) {
    const std::size_t count = std::max<std::size_t>(threads, 1);
    threads_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
}

RequestWorkers::~RequestWorkers() { join(); }

void RequestWorkers::post(std::function<void()> job) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        queued_.store(jobs_.size(), std::memory_order_release);
        // A looking thread takes the job: it stops looking only under this lock, after
        // seeing the queue empty.
        wake = looking_ == 0 && sleeping_ > 0;
    }
    if (wake) wake_.notify_one();
}

void RequestWorkers::join() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
}

bool RequestWorkers::wait_for_job(std::unique_lock<std::mutex>& lock) {
    if (!jobs_.empty()) return true;
    if (stopping_) return false;
    if (looking_ < kMaxLooking) {
        ++looking_;
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + kLookFor;
        // The clock is read now and then: reading it costs more than a pause.
        for (unsigned spin = 1; queued_.load(std::memory_order_acquire) == 0; ++spin) {
            spin_pause();
            if (spin % 32 == 0 && std::chrono::steady_clock::now() >= until) break;
        }
        lock.lock();
        --looking_;
        if (!jobs_.empty()) return true;
        if (stopping_) return false;
    }
    ++sleeping_;
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --sleeping_;
    return !jobs_.empty();
}

void RequestWorkers::work() {
    std::unique_lock lock(mutex_);
    while (wait_for_job(lock)) {
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        queued_.store(jobs_.size(), std::memory_order_release);
        // Another job waits and no thread may be looking: pass the wake-up on.
        const bool more = !jobs_.empty() && looking_ == 0 && sleeping_ > 0;
        lock.unlock();
        if (more) wake_.notify_one();
        try {
            job();
        } catch (...) {
            // Jobs report their own failures; one that throws must not end the thread.
        }
        job = nullptr;
        lock.lock();
    }
}

}  // namespace teskar::api::http
