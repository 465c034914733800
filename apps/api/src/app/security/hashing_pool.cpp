/*
 * A queue of jobs served in arrival order by a fixed set of threads. try_post and run put jobs in
 * the same deque under mutex_, and work takes them out; only try_post heeds max_waiting_.
 * Destruction sets stopping_, and the threads drain the queue before they end.
 */
#include "app/security/hashing_pool.hpp"

#include <algorithm>
#include <exception>
#include <future>

namespace teskar::api {
namespace {

thread_local bool tl_on_pool_thread = false;

}  // namespace

HashingPool::HashingPool(std::size_t threads, std::size_t max_waiting) : max_waiting_(max_waiting) {
    threads_.reserve(threads);
    for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i)
        threads_.emplace_back([this] { work(); });
}

HashingPool::~HashingPool() {
    {
        // Under the lock, the flag cannot change between a worker's test of it and its sleep,
        // which would lose the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

bool HashingPool::try_post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (jobs_.size() >= max_waiting_) return false;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void HashingPool::run(const std::function<void()>& job) {
    // With a single thread, queueing here would leave the job waiting for itself.
    if (on_pool_thread()) return job();
    std::packaged_task<void()> task(job);
    std::future<void> done = task.get_future();
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back([&task] { task(); });
    }
    wake_.notify_one();
    done.get();
}

bool HashingPool::on_pool_thread() { return tl_on_pool_thread; }

void HashingPool::work() {
    tl_on_pool_thread = true;
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Empty after the wait means stopping_ is set.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            job();
        } catch (...) {
            // Jobs report their own failures; one that throws must not end the thread.
        }
    }
}

std::size_t default_hashing_threads() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

}  // namespace teskar::api
