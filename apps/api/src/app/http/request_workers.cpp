#include "app/http/request_workers.hpp"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace teskar::api::http {
namespace {

// Threads looking for the next job at once, and how long each looks: a look that found
// nothing halves the thread's next one, down to the shortest, and one that found a job
// makes it whole again. Jobs that wait on a database server's round trips leave gaps
// no look bridges; a burst of short ones is taken without a wake-up.
constexpr std::size_t kMaxLooking = 2;
constexpr std::chrono::microseconds kLookFor{50};
constexpr std::chrono::microseconds kShortestLook{5};

void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Until a job is queued (true) or `look_for` is over (false).
bool look_for_job(const std::atomic<std::size_t>& queued, std::chrono::microseconds look_for) {
    const auto until = std::chrono::steady_clock::now() + look_for;
    // The clock is read now and then: reading it costs more than a pause.
    for (unsigned spin = 1; queued.load(std::memory_order_acquire) == 0; ++spin) {
        spin_pause();
        if (spin % 32 == 0 && std::chrono::steady_clock::now() >= until) return false;
    }
    return true;
}

void run(std::function<void()>& job) {
    try {
        job();
    } catch (...) {
        // Jobs report their own failures; one that throws must not end the thread.
    }
    job = nullptr;
}

}  // namespace

RequestWorkers::RequestWorkers(std::size_t threads) {
    const std::size_t count = std::max<std::size_t>(threads, 1);
    beds_.reserve(count);
    sleeping_.reserve(count);
    threads_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        Bed& bed = *beds_.emplace_back(std::make_unique<Bed>());
        bed.look_for = kLookFor;
        threads_.emplace_back([this, &bed] { work(bed); });
    }
}

RequestWorkers::~RequestWorkers() { join(); }

void RequestWorkers::wake(Bed& bed) {
    bed.woken.store(1, std::memory_order_release);
    bed.woken.notify_one();
}

void RequestWorkers::post(std::function<void()> job) {
    Bed* sleeper = nullptr;
    {
        std::lock_guard lock(mutex_);
        // Each looking thread takes one queued job (it stops looking only under this
        // lock, after seeing the queue empty); a job more than they take wakes a sleeper.
        if (jobs_.size() >= looking_ && !sleeping_.empty()) {
            sleeper = sleeping_.back();
            sleeping_.pop_back();
            sleeper->job = std::move(job);
        } else {
            jobs_.push_back(std::move(job));
            queued_.store(jobs_.size(), std::memory_order_release);
        }
    }
    if (sleeper) wake(*sleeper);
}

void RequestWorkers::join() {
    std::vector<Bed*> sleepers;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        sleepers.swap(sleeping_);
    }
    for (Bed* bed : sleepers) wake(*bed);
    for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
}

RequestWorkers::Bed* RequestWorkers::hand_on_queued() {
    if (jobs_.size() <= looking_ || sleeping_.empty()) return nullptr;
    Bed* sleeper = sleeping_.back();
    sleeping_.pop_back();
    sleeper->job = std::move(jobs_.front());
    jobs_.pop_front();
    queued_.store(jobs_.size(), std::memory_order_release);
    return sleeper;
}

bool RequestWorkers::next_job(Bed& bed, std::function<void()>& job) {
    for (;;) {
        std::unique_lock lock(mutex_);
        if (jobs_.empty() && !stopping_ && looking_ < kMaxLooking) {
            ++looking_;
            lock.unlock();
            const bool found = look_for_job(queued_, bed.look_for);
            bed.look_for = found ? kLookFor : std::max(bed.look_for / 2, kShortestLook);
            lock.lock();
            --looking_;
        }
        if (!jobs_.empty()) {
            job = std::move(jobs_.front());
            jobs_.pop_front();
            queued_.store(jobs_.size(), std::memory_order_release);
            // Another job waits and no thread may be looking: pass it on.
            Bed* sleeper = hand_on_queued();
            lock.unlock();
            if (sleeper) wake(*sleeper);
            return true;
        }
        if (stopping_) return false;
        bed.woken.store(0, std::memory_order_relaxed);
        sleeping_.push_back(&bed);
        lock.unlock();
        bed.woken.wait(0, std::memory_order_acquire);
        if (bed.job) {
            job = std::move(bed.job);
            bed.job = nullptr;
            return true;
        }
        // Woken to stop: what is still queued runs first.
    }
}

void RequestWorkers::work(Bed& bed) {
    std::function<void()> job;
    while (next_job(bed, job)) run(job);
}

}  // namespace teskar::api::http
