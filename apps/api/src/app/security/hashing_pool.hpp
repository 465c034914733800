#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace teskar::api {

// The threads that compute password hashes. An Argon2id hash takes a large fraction of
// a second and 64 MiB, so at most `threads` run at once and at most `max_waiting` jobs
// wait: a burst of sign-ins neither starves the request workers nor grows memory with
// the number of callers.
class HashingPool {
  public:
    HashingPool(std::size_t threads, std::size_t max_waiting);
    ~HashingPool();  // finishes the queued jobs, then joins
    HashingPool(const HashingPool&) = delete;
    HashingPool& operator=(const HashingPool&) = delete;

    // Queues `job` unless `max_waiting` jobs already wait; false then (the caller
    // answers "busy" at once). Never blocks.
    bool try_post(std::function<void()> job);

    // Runs `job` on a pool thread and waits for it, however many wait: for the rare
    // hashes of account administration. Inside a pool thread it runs at once. Rethrows
    // what the job throws.
    void run(const std::function<void()>& job);

    // True on the pool's own threads.
    static bool on_pool_thread();

  private:
    void work();

    const std::size_t max_waiting_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Threads for a machine: one per core, at most 4.
std::size_t default_hashing_threads();

}  // namespace teskar::api
