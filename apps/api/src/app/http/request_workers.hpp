#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace teskar::api::http {

// The threads that run request handlers. Handing a job to a sleeping thread costs a
// wake-up on both sides (two context switches), more than a short request itself: a
// thread that finished a job looks for the next one a moment before it sleeps, and a
// new job wakes a sleeping thread only when no thread is looking. Under load, requests
// pass to the workers without waking anyone; an idle service sleeps as before. At most
// a few threads look at once, so looking never takes the cores the work needs, and each
// takes one job: a job more than the looking threads take wakes a sleeping one, so no
// job waits in the queue while a thread sleeps.
//
// A sleeping thread waits on a word of its own: a job is handed straight to the one
// thread chosen to run it and wakes only that thread, which then needs no lock to
// start.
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
    // Where a sleeping thread waits: the job handed to it, and its wake-up word. Also
    // how long the thread looks for a job before it sleeps (its own to change).
    struct Bed {
        std::function<void()> job;
        std::atomic<std::uint32_t> woken{0};
        std::chrono::microseconds look_for;
    };

    void work(Bed& bed);
    // The next job of the thread sleeping in `bed`; false when the pool stops with none.
    bool next_job(Bed& bed, std::function<void()>& job);
    // Under the lock: a queued job that no looking thread will take, given to a sleeping
    // thread, whose bed is answered for waking after the lock (null when there is none).
    Bed* hand_on_queued();
    static void wake(Bed& bed);

    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    std::atomic<std::size_t> queued_{0};  // jobs_.size(), read without the lock by lookers
    std::size_t looking_ = 0;
    std::vector<Bed*> sleeping_;  // the most recent sleeper last: it is woken first
    bool stopping_ = false;
    std::vector<std::unique_ptr<Bed>> beds_;
    std::vector<std::thread> threads_;
};

}  // namespace teskar::api::http
