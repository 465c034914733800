// The request worker threads: every job runs, whether it finds a thread looking for
// work, a sleeping one, or all of them busy.
#include "app/http/request_workers.hpp"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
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

// Each job counts its own runs: a job run twice and another lost would leave the total
// right but not the counts. Posters pause now and then so that jobs also find every
// thread asleep, and some jobs post more.
TEST(RequestWorkers, EveryJobRunsExactlyOnce) {
    struct Case {
        std::size_t threads;
        int posters;
        int jobs;         // per poster
        int pause_every;  // 0: never
    };
    const std::vector<Case> cases{
        {1, 1, 3000, 0}, {1, 6, 1000, 200}, {2, 1, 3000, 50}, {4, 8, 1500, 0}, {8, 8, 1500, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.posters << " posters");
        const int total = c.posters * c.jobs;
        // A job whose number ends in 7 posts a second one, counted past `total`.
        const int posted_by_jobs = (c.jobs + 2) / 10 * c.posters;
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(2 * total));
        std::atomic<int> next_extra{total};
        Finished finished;
        {
            RequestWorkers workers(c.threads);
            std::vector<std::thread> posters;
            for (int p = 0; p < c.posters; ++p)
                posters.emplace_back([&, p] {
                    for (int i = 0; i < c.jobs; ++i) {
                        const int id = p * c.jobs + i;
                        workers.post([&, id, i] {
                            ++runs[static_cast<std::size_t>(id)];
                            if (i % 10 == 7) {
                                const int extra = next_extra++;
                                workers.post([&, extra] {
                                    ++runs[static_cast<std::size_t>(extra)];
                                    finished.one();
                                });
                            }
                            finished.one();
                        });
                        if (c.pause_every && i % c.pause_every == 0)
                            std::this_thread::sleep_for(1ms);
                    }
                });
            for (auto& poster : posters) poster.join();
            ASSERT_TRUE(finished.reached(total + posted_by_jobs));
        }
        ASSERT_EQ(next_extra.load(), total + posted_by_jobs);
        for (int id = 0; id < total + posted_by_jobs; ++id)
            ASSERT_EQ(runs[static_cast<std::size_t>(id)].load(), 1) << "job " << id;
        for (int id = total + posted_by_jobs; id < 2 * total; ++id)
            ASSERT_EQ(runs[static_cast<std::size_t>(id)].load(), 0);
    }
}

// Whatever a job throws, its thread lives on: with one thread, the job after it runs.
TEST(RequestWorkers, AThrowingJobLeavesItsThreadWorking) {
    struct Case {
        const char* name;
        std::function<void()> fail;
    };
    const std::vector<Case> cases{
        {"a standard exception", [] { throw std::runtime_error("failed"); }},
        {"something else", [] { throw 42; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestWorkers workers(1);
        Finished finished;
        workers.post(c.fail);
        workers.post([&] { finished.one(); });
        EXPECT_TRUE(finished.reached(1));
        // And once more after the thread went to sleep.
        std::this_thread::sleep_for(5ms);
        workers.post(c.fail);
        workers.post([&] { finished.one(); });
        EXPECT_TRUE(finished.reached(2));
    }
}

// As many jobs as threads, each waiting for all the others (the heap give-back does
// so): they all run at once, whether the burst finds threads looking for work, asleep,
// or some of each. A job left queued while a thread sleeps would keep the others waiting.
TEST(RequestWorkers, AsManyJobsAsThreadsAllRunAtOnce) {
    constexpr std::size_t kThreads = 8;
    RequestWorkers workers(kThreads);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        if (round % 4 == 0) std::this_thread::sleep_for(2ms);  // every thread asleep
        // Short jobs just before, so that threads are still looking when the burst comes.
        Finished warmed;
        for (int i = 0; i < round % 3; ++i) workers.post([&] { warmed.one(); });
        ASSERT_TRUE(warmed.reached(round % 3));

        std::mutex mutex;
        std::condition_variable changed;
        std::size_t arrived = 0, met = 0;
        for (std::size_t i = 0; i < kThreads; ++i)
            workers.post([&] {
                std::unique_lock lock(mutex);
                ++arrived;
                changed.notify_all();
                if (changed.wait_for(lock, 10s, [&] { return arrived == kThreads; })) ++met;
                changed.notify_all();
            });
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 30s, [&] { return met == kThreads; }))
            << met << " of " << kThreads << " jobs met the others (" << arrived << " ran)";
    }
}

std::set<std::string> thread_ids() {
    std::set<std::string> ids;
    const std::unique_ptr<DIR, int (*)(DIR*)> tasks(::opendir("/proc/self/task"), ::closedir);
    while (const dirent* entry = ::readdir(tasks.get()))
        if (entry->d_name[0] != '.') ids.insert(entry->d_name);
    return ids;
}

// A thread's scheduler state and its CPU time in clock ticks, from /proc.
struct ThreadStat {
    char state = '?';
    long long ticks = 0;
};

ThreadStat thread_stat(const std::string& id) {
    std::ifstream file("/proc/self/task/" + id + "/stat");
    std::string line;
    std::getline(file, line);
    // After the name in parentheses: state, then 10 fields, then utime and stime.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    ThreadStat stat;
    rest >> stat.state;
    std::string skipped;
    for (int i = 0; i < 10; ++i) rest >> skipped;
    long long user = 0, system = 0;
    rest >> user >> system;
    stat.ticks = user + system;
    return stat;
}

// An idle pool costs no CPU: once its jobs are done, every thread sleeps and gets no
// CPU time over half a second (a thread that kept looking would get most of it).
TEST(RequestWorkers, AnIdlePoolSleeps) {
    const std::set<std::string> before = thread_ids();
    RequestWorkers workers(4);
    std::vector<std::string> pool;
    for (const std::string& id : thread_ids())
        if (!before.count(id)) pool.push_back(id);
    ASSERT_EQ(pool.size(), 4u);
    Finished finished;
    for (int i = 0; i < 100; ++i) workers.post([&] { finished.one(); });
    ASSERT_TRUE(finished.reached(100));

    const auto deadline = std::chrono::steady_clock::now() + 30s;
    const auto all_asleep = [&] {
        return std::all_of(pool.begin(), pool.end(),
                           [](const std::string& id) { return thread_stat(id).state == 'S'; });
    };
    while (!all_asleep() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(all_asleep());
    std::vector<long long> ticks;
    for (const std::string& id : pool) ticks.push_back(thread_stat(id).ticks);
    std::this_thread::sleep_for(500ms);
    for (std::size_t i = 0; i < pool.size(); ++i) {
        EXPECT_EQ(thread_stat(pool[i]).state, 'S');
        EXPECT_LE(thread_stat(pool[i]).ticks - ticks[i], 1) << "thread " << pool[i];
    }
    // Asleep, not gone: a job still wakes one.
    workers.post([&] { finished.one(); });
    EXPECT_TRUE(finished.reached(101));
}

}  // namespace
}  // namespace teskar::test
