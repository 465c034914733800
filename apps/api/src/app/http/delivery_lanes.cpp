/*
 * Gives each kind of delivery a thread pool of its own and hands a job to the pool of its lane. An
 * empty optional marks a joined lane, which takes no more jobs.
 */
#include "app/http/delivery_lanes.hpp"

namespace teskar::api::http {

DeliveryLanes::DeliveryLanes(const LaneSizes& sizes) {
    mail_.emplace(sizes.mail_threads, sizes.max_waiting);
    push_.emplace(sizes.push_threads, sizes.max_waiting);
    emergency_.emplace(sizes.emergency_threads, sizes.max_waiting);
}

DeliveryLanes::~DeliveryLanes() { join(); }

// The job comes by value, so a caller that will run it after a refusal must keep its own copy.
bool DeliveryLanes::try_post(DeliveryLane lane, std::function<void()> job) {
    std::optional<BoundedPool>& lane_pool = pool(lane);
    return lane_pool && lane_pool->try_post(std::move(job));
}

// Each reset waits for its pool to drain, so the emergency lane is not held up by a long mail
// queue. A second call finds the pools empty and does nothing.
void DeliveryLanes::join() {
    // A pool's destructor runs what waits on it before its threads end.
    emergency_.reset();
    push_.reset();
    mail_.reset();
}

std::optional<BoundedPool>& DeliveryLanes::pool(DeliveryLane lane) {
    switch (lane) {
        case DeliveryLane::Push:
            return push_;
        case DeliveryLane::Emergency:
            return emergency_;
        case DeliveryLane::Mail:
            break;
    }
    return mail_;
}

}  // namespace teskar::api::http
