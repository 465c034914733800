#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/clock.hpp"
#include "app/db/engine.hpp"
#include "app/db/session.hpp"

namespace teskar::api::db {

// Runs small, frequent write units whose newest ones a power cut may take back, such
// as live positions that the next report replaces. An SQLite file has one writer at a
// time and a fully synced commit waits for the disk (several milliseconds): there the
// units queued meanwhile run one after another on the writer's own thread and
// connection in one write transaction, and that connection
// commits without waiting for the disk (synchronous=NORMAL). A committed group is
// consistent and visible at once; it reaches the disk with the next fully synced
// commit of any other connection or the next checkpoint, so a power cut may lose the
// groups committed since, never a part of one and never another connection's work.
// PostgreSQL groups concurrent durable commits itself, and a memory database has one
// connection: there a unit runs in the caller's session.
class BatchWriter {
  public:
    // At most this many units share one transaction.
    static constexpr std::size_t kDefaultMaxUnits = 64;

    // `url`: the database the units write to; `clock` stamps the writer's sessions and
    // must outlive it. No connection is opened before the first unit.
    BatchWriter(const std::string& url, const Clock& clock,
                std::size_t max_units = kDefaultMaxUnits);
    // Runs the units already queued, then ends the writer's thread.
    ~BatchWriter();
    BatchWriter(const BatchWriter&) = delete;
    BatchWriter& operator=(const BatchWriter&) = delete;

    // True when units run on the writer's thread (an SQLite file).
    bool groups_commits() const { return static_cast<bool>(engine_); }
    // Units waiting for the writer's thread, not yet taken into a transaction.
    std::size_t queued_units();

    // Runs `unit(write session)` and answers its result. Grouped: once the unit's
    // transaction is committed, the work the unit queued with after_commit() runs on
    // the calling thread, then run returns. A unit that throws is refused alone: its
    // exception comes out here, and the other units of its transaction run again
    // without it, so a unit must give the same effect and result when run again (only
    // its last run counts). A failed commit throws here for every unit of the
    // transaction, and none of their work runs. Otherwise the unit runs in `session`
    // (switched to writes), which the caller commits. Units never commit or roll back.
    template <class Unit>
    std::invoke_result_t<Unit&, Session&> run(Session& session, Unit&& unit);

  private:
    struct Pending {
        const std::function<void(Session&)>* unit;
        std::exception_ptr error;
        std::vector<std::function<void()>> after_commit;  // the unit's, run by its caller
        bool done = false;
    };

    void run_grouped(const std::function<void(Session&)>& unit);
    void write_loop();
    // Runs `group` in one transaction and records each unit's outcome.
    void write_group(std::deque<Pending*> group);

    const Clock& clock_;
    const std::size_t max_units_;
    std::unique_ptr<Engine> engine_;  // the writer's own connection; none when not grouping
    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<Pending*> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

template <class Unit>
std::invoke_result_t<Unit&, Session&> BatchWriter::run(Session& session, Unit&& unit) {
    using Result = std::invoke_result_t<Unit&, Session&>;
    if (!groups_commits()) {
        session.switch_mode(TransactionMode::Write);
        return unit(session);
    }
    if constexpr (std::is_void_v<Result>) {
        run_grouped([&](Session& writer) { unit(writer); });
    } else {
        std::optional<Result> result;
        run_grouped([&](Session& writer) { result.emplace(unit(writer)); });
        return std::move(*result);
    }
}

}  // namespace teskar::api::db
