#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace teskar::api {

// Threads for slow work that costs much memory (password hashes, documents): at most
// `threads` jobs run at once and at most `max_waiting` wait, so a burst of requests
// neither starves the request workers nor grows memory with the number of callers.
class BoundedPool {
  public:
    BoundedPool(std::size_t threads, std::size_t max_waiting);
    ~BoundedPool();  // finishes the queued jobs, then joins
    BoundedPool(const BoundedPool&) = delete;
    BoundedPool& operator=(const BoundedPool&) = delete;

    // Queues `job` unless `max_waiting` jobs already wait; false then (the caller
    // answers "busy" at once). Never blocks.
    bool try_post(std::function<void()> job);

    // Queues `job` only when a thread is free to take it at once; false otherwise. For
    // extra hands that a running job may use but never waits for.
    bool try_lend(std::function<void()> job);

    // Runs `job` on a pool thread and waits for it, however many wait: for work that
    // must not be refused, called where waiting holds up no request worker. Inside one
    // of this pool's threads it runs at once. Rethrows what the job throws.
    void run(const std::function<void()>& job);

    // The pool whose thread this is; null elsewhere.
    static BoundedPool* current();

    std::size_t threads() const { return threads_.size(); }
    std::size_t max_waiting() const { return max_waiting_; }
    // Jobs queued and not yet taken by a thread.
    std::size_t waiting();

  private:
    void work();

    const std::size_t max_waiting_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Threads for a machine: one per core, at most 4.
std::size_t default_pool_threads();

}  // namespace teskar::api
