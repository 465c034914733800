#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace teskar::api::http {

// The threads that run request handlers. Handing a job to a sleeping thread costs a
// wake-up on both sides (two context switches), more than a short request itself: a
// thread that finished a job looks for the next one a moment before it sleeps, and a
// new job wakes a sleeping thread only when no thread is looking. Under load, requests
// pass to the workers without waking anyone; an idle service sleeps as before. At most
// a few threads look at once, so looking never takes the cores the work needs.
class RequestWorkers {
  public:
    explicit RequestWorkers(std::size_t threads);
    ~RequestWorkers();  // join()
    RequestWorkers(const RequestWorkers&) = delete;
    RequestWorkers& operator=(const RequestWorkers&) = delete;

    // Runs `job` on a worker thread. What it throws is dropped: jobs report their own
    // failures, and the thread goes on.
    void post(std::function<void()> job);
    // Runs every job queued (also those queued meanwhile), then ends the threads.
    void join();

  private:
    void work();
    // Waits until a job is queued or the pool stops; false when it stops with none.
    bool wait_for_job(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::atomic<std::size_t> queued_{0};  // jobs_.size(), read without the lock by lookers
    std::size_t looking_ = 0;
    std::size_t sleeping_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace teskar::api::http
