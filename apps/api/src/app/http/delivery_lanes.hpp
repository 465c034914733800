#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "app/bounded_pool.hpp"
#include "app/http/route.hpp"

namespace teskar::api::http {

// How many threads each lane has, and how many jobs may wait on one.
struct LaneSizes {
    std::size_t mail_threads = 8;
    std::size_t push_threads = 8;
    std::size_t emergency_threads = 2;
    std::size_t max_waiting = 1024;
};

// The threads of the three delivery lanes (DeliveryLane): each waits on its own server,
// so a mail server that never answers holds up mail alone, and an SOS push is never
// behind a mail or another push.
class DeliveryLanes {
  public:
    explicit DeliveryLanes(const LaneSizes& sizes);
    ~DeliveryLanes();  // join()
    DeliveryLanes(const DeliveryLanes&) = delete;
    DeliveryLanes& operator=(const DeliveryLanes&) = delete;

    // Queues `job` on `lane`, unless as many jobs wait there as the lane allows or the
    // lanes were joined: false then, and the caller runs the job itself. Never blocks.
    bool try_post(DeliveryLane lane, std::function<void()> job);
    // Runs every job queued, each as it would have run, then ends the threads.
    void join();

  private:
    std::optional<BoundedPool>& pool(DeliveryLane lane);

    std::optional<BoundedPool> mail_;
    std::optional<BoundedPool> push_;
    std::optional<BoundedPool> emergency_;
};

}  // namespace teskar::api::http
