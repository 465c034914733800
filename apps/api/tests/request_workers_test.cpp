// The request worker threads: every job runs, whether it finds a thread looking for
// work, a sleeping one, or all of them busy.
#include "app/http/request_workers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace teskar::test {
namespace {

using api::http::RequestWorkers;
using namespace std::chrono_literals;

// Counts finished jobs and lets the test wait for a number of them.
class Finished {
  public:
    void one() {
        {
            std::lock_guard lock(mutex_);
            ++count_;
        }
        changed_.notify_all();
    }
    bool reached(int count, std::chrono::seconds within = 30s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, within, [&] { return count_ >= count; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

// One job at a time, with pauses in between long enough that every thread has stopped
// looking and sleeps: each job must wake one (a lost wake-up leaves it waiting).
TEST(RequestWorkers, AJobAfterAQuietSpellWakesASleepingThread) {
    for (const std::size_t threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        RequestWorkers workers(threads);
        Finished finished;
        for (int i = 1; i <= 5; ++i) {
            std::this_thread::sleep_for(5ms);
            workers.post([&] { finished.one(); });
            ASSERT_TRUE(finished.reached(i)) << "job " << i << " never ran";
        }
    }
}

// Bursts from several threads at once, more jobs than threads, some throwing: all run
// exactly once, on no more threads than the pool has.
TEST(RequestWorkers, BurstsFromSeveralThreadsAllRunOnceOnThePoolsThreads) {
    constexpr int kPosters = 4, kJobs = 2000;
    RequestWorkers workers(3);
    Finished finished;
    std::atomic<int> ran{0};
    std::mutex ids_mutex;
    std::vector<std::thread::id> ids;
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p)
        posters.emplace_back([&] {
            for (int i = 0; i < kJobs; ++i) {
                workers.post([&, i] {
                    ++ran;
                    {
                        std::lock_guard lock(ids_mutex);
                        if (std::find(ids.begin(), ids.end(), std::this_thread::get_id()) ==
                            ids.end())
                            ids.push_back(std::this_thread::get_id());
                    }
                    finished.one();
                    if (i % 100 == 0) throw std::runtime_error("a failing job");
                });
                if (i % 250 == 0) std::this_thread::sleep_for(1ms);
            }
        });
    for (auto& poster : posters) poster.join();
    ASSERT_TRUE(finished.reached(kPosters * kJobs));
    EXPECT_EQ(ran.load(), kPosters * kJobs);
    EXPECT_LE(ids.size(), 3u);
}

// join() runs what is queued before the threads end, also jobs queued by jobs.
TEST(RequestWorkers, JoinRunsEveryQueuedJobFirst) {
    std::atomic<int> ran{0};
    {
        RequestWorkers workers(2);
        std::atomic<bool> release{false};
        for (int i = 0; i < 2; ++i)
            workers.post([&] {
                while (!release) std::this_thread::sleep_for(1ms);
                ++ran;
            });
        for (int i = 0; i < 20; ++i)
            workers.post([&] {
                ++ran;
                if (ran == 5) workers.post([&] { ++ran; });
            });
        release = true;
        workers.join();
        EXPECT_EQ(ran.load(), 23);
    }
    EXPECT_EQ(ran.load(), 23);
}

}  // namespace
}  // namespace teskar::test
