/*
 * Keeps the open connections in one list and closes those whose client is too slow: past a
 * deadline, or sending the least when the count runs high. Under the lock a connection is marked
 * leaving and counted out at once; a task posted to it then checks it again and either takes its
 * socket or unmarks it. A timer, rearmed after each run, drives both passes. The list, the places
 * stored in the contexts and the leaving count change together under one mutex.
 */
#include "app/http/connection_registry.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "app/http/connection_context.hpp"
#include "app/http/socket_takeover.hpp"

namespace teskar::api::http {
namespace {

using Clock = ConnectionRegistry::Clock;
using Phase = ConnectionActivity::Phase;
using Chosen = std::vector<std::shared_ptr<restinio::impl::connection_base_t>>;

// A connection just opened has sent nothing yet: this much counts as sent, so that it is
// not taken for a silent one before it had the time to send its head.
constexpr double kOpeningAllowance = 1024;

// The watch's period: a quarter of the shortest deadline, within these.
constexpr std::chrono::milliseconds kShortestWatchPeriod{50};
constexpr std::chrono::milliseconds kLongestWatchPeriod{1000};

std::size_t headroom_of(std::size_t budget) { return budget / 16; }

// Leaves out a connection already chosen, so none is chosen twice. The answer may be out of date
// once the lock is released, so close() looks at the pending answers again.
bool waits_on_client(const ConnectionContext& context) {
    return !context.registry_place.leaving && context.answers_pending == 0 &&
           context.activity.phase() != Phase::Taken;
}

// A head is timed from the start of its phase, so sending it byte by byte gains no time; a body is
// timed from its last progress, so a long upload that keeps moving is left alone.
bool overdue(const ConnectionActivity& activity, const ClientBounds& bounds,
             Clock::time_point now) {
    switch (activity.phase()) {
        case Phase::Waiting:
            return now - activity.since() >= bounds.idle;
        case Phase::Head:
            return now - activity.since() >= bounds.head;
        case Phase::Body:
            return now - activity.progress() >= bounds.body_stall;
        case Phase::Taken:
            break;
    }
    return false;
}

// Bytes a second the client has sent since its connection entered its phase.
double sending_rate(const ConnectionActivity& activity, Clock::time_point now) {
    // The floor avoids a division by zero. A connection silent for its first second rates 1024,
    // one that sent 1024 bytes in 100 seconds about 20, so the latter goes first.
    const double seconds =
        std::max(std::chrono::duration<double>(now - activity.since()).count(), 0.001);
    return (static_cast<double>(activity.bytes()) + kOpeningAllowance) / seconds;
}

std::chrono::milliseconds watch_period(const ClientBounds& bounds) {
    return std::clamp(std::min({bounds.idle, bounds.head, bounds.body_stall}) / 4,
                      kShortestWatchPeriod, kLongestWatchPeriod);
}

}  // namespace

// A budget of 1600 gives marks of 1500 and 1400; one of 10 has no sixteenth to spare, so it gives
// 10 and 9. Neither mark falls below 1.
ConnectionRegistry::ConnectionRegistry(std::size_t budget, const ClientBounds& bounds,
                                       std::uint64_t held_bodies)
    : crowded_(std::max<std::size_t>(budget - headroom_of(budget), 1)),
      uncrowded_(std::max<std::size_t>(
          crowded_ - std::min(crowded_, std::max<std::size_t>(headroom_of(budget), 1)), 1)),
      bounds_(bounds),
      bodies_(held_bodies) {}

void ConnectionRegistry::add(ConnectionContext& context) {
    std::lock_guard lock(mutex_);
    context.registry = this;
    context.registry_place = {open_.size(), false};
    open_.push_back(&context);
}

void ConnectionRegistry::remove(ConnectionContext& context) {
    std::lock_guard lock(mutex_);
    const std::size_t index = context.registry_place.index;
    if (context.registry_place.leaving) --leaving_;
    // The last entry fills the gap, so its stored index must follow it. This also holds when the
    // last entry is the one removed.
    open_[index] = open_.back();
    open_[index]->registry_place.index = index;
    open_.pop_back();
}

void ConnectionRegistry::close_overdue(Clock::time_point now) {
    Chosen chosen;
    {
        std::lock_guard lock(mutex_);
        for (ConnectionContext* context : open_)
            if (waits_on_client(*context) && overdue(context->activity, bounds_, now))
                choose(*context, chosen);
        // The warning is rearmed below the lower mark, so a count moving about the upper one does
        // not repeat it.
        if (crowded_logged_ && open_.size() - leaving_ < uncrowded_) {
            crowded_logged_ = false;
            messages_.info([] { return std::string("connections back within their budget"); });
        }
    }
    // Called after the lock is released, since keep() takes the same mutex, which is not
    // recursive.
    close(std::move(chosen));
}

void ConnectionRegistry::make_room(Clock::time_point now) {
    Chosen chosen;
    {
        std::lock_guard lock(mutex_);
        // Connections already leaving count as gone; otherwise a pass before they close would
        // choose more than needed.
        const std::size_t open = open_.size() - leaving_;
        if (open < crowded_) return;
        if (!crowded_logged_) {
            crowded_logged_ = true;
            messages_.warn([&] {
                return std::to_string(open) +
                       " connections open, near their budget: closing those that sent the "
                       "least for the longest";
            });
        }
        std::vector<std::pair<double, ConnectionContext*>> waiting;
        for (ConnectionContext* context : open_)
            if (waits_on_client(*context))
                waiting.emplace_back(sending_rate(context->activity, now), context);
        // With 1500 open and a lower mark of 1400, 100 must go, or 30 if just 30 wait on their
        // client.
        const std::size_t excess = std::min(open - std::min(open, uncrowded_), waiting.size());
        // Puts the `excess` slowest first, in no order among themselves, without a full sort.
        std::nth_element(waiting.begin(), waiting.begin() + static_cast<std::ptrdiff_t>(excess),
                         waiting.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < excess; ++i) choose(*waiting[i].second, chosen);
    }
    close(std::move(chosen));
}

void ConnectionRegistry::choose(ConnectionContext& context, Chosen& chosen) {
    auto http = context.http.lock();
    if (!http) return;
    context.registry_place.leaving = true;
    ++leaving_;
    chosen.push_back(std::move(http));
}

void ConnectionRegistry::close(Chosen chosen) {
    for (const auto& http : chosen)
        post_to_connection(http, [this] {
            ConnectionContext* context = current_connection();
            if (!context) return;
            // Its client sent a request meanwhile.
            if (context->answers_pending > 0) return keep(*context);
            // The socket closes as the one taken goes; its pending read ends unanswered.
            take_socket(*context);
        });
}

void ConnectionRegistry::keep(ConnectionContext& context) {
    std::lock_guard lock(mutex_);
    // Without this check a connection no longer marked would lower the count twice.
    if (!context.registry_place.leaving) return;
    context.registry_place.leaving = false;
    --leaving_;
}

ConnectionWatch::ConnectionWatch(asio::io_context& loop, ConnectionRegistry& registry)
    : registry_(registry), timer_(loop) {}

void ConnectionWatch::start() { schedule(); }

void ConnectionWatch::schedule() {
    timer_.expires_after(watch_period(registry_.bounds()));
    timer_.async_wait([this](const asio::error_code& error) {
        // A cancelled wait stops here without touching a member, as the watch may be gone.
        if (error) return;
        const Clock::time_point now = ConnectionActivity::now();
        registry_.close_overdue(now);
        // Connections that were busy at the last accept may wait on their clients now.
        registry_.make_room(now);
        schedule();
    });
}

}  // namespace teskar::api::http
