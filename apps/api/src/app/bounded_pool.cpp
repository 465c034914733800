/*
 * Runs jobs on a fixed set of threads that share one queue, guarded by one mutex. The three ways
 * in differ only in when they refuse: try_post by queue length, try_lend by free threads, run
 * never. Workers take jobs in arrival order and, at shutdown, empty the queue before they end.
 */
#include "app/bounded_pool.hpp"

#include <algorithm>
#include <exception>
#include <future>

namespace teskar::api {
namespace {

thread_local BoundedPool* tl_current_pool = nullptr;

}  // namespace

BoundedPool::BoundedPool(std::size_t threads, std::size_t max_waiting) : max_waiting_(max_waiting) {
    threads_.reserve(threads);
    // Zero threads still starts one, or queued jobs would never run.
    for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i)
        threads_.emplace_back([this] { work(); });
}

BoundedPool::~BoundedPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) thread.join();
}

bool BoundedPool::try_post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (jobs_.size() >= max_waiting_) return false;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

bool BoundedPool::try_lend(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        // Queued jobs already have a claim on idle threads. With 2 idle and 1 queued the job is
        // taken; with 2 queued it is refused.
        if (idle_ <= jobs_.size()) return false;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void BoundedPool::run(const std::function<void()>& job) {
    // Queuing here could deadlock: the thread would wait for a job that only it might be free to
    // run.
    if (current() == this) return job();
    std::packaged_task<void()> task(job);
    std::future<void> done = task.get_future();
    {
        std::lock_guard lock(mutex_);
        // Capturing the local task by reference works because done.get() below keeps this frame
        // alive until the task has finished.
        jobs_.push_back([&task] { task(); });
    }
    wake_.notify_one();
    done.get();
}

BoundedPool* BoundedPool::current() { return tl_current_pool; }

std::size_t BoundedPool::waiting() {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

void BoundedPool::work() {
    tl_current_pool = this;
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            // Waking to an empty queue means stopping_ is set.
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

std::size_t default_pool_threads() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

}  // namespace teskar::api
