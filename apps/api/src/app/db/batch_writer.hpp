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
#include <typeindex>
#include <utility>
#include <vector>

#include "app/clock.hpp"
#include "app/db/engine.hpp"
#include "app/db/session.hpp"

namespace teskar::api::db {

// Work that the units of one transaction share, such as a settings row read once for
// all of them. Made by the first unit that asks for it, finished once after the last
// unit of the transaction, before the commit; a finish that throws fails every unit
// of the transaction.
class TransactionShare {
  public:
    virtual ~TransactionShare() = default;
    virtual void finish(Session& session) = 0;
};

// The shares of one transaction, at most one of each type.
class TransactionShares {
  public:
    // The share of type `Share` (derived from TransactionShare), made by
    // `Share(session)` at the first call.
    template <class Share>
    Share& get(Session& session);
    // Finishes the shares in the order they were made.
    void finish(Session& session);

  private:
    std::vector<std::pair<std::type_index, std::unique_ptr<TransactionShare>>> shares_;
};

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

    // Runs `unit(write session)` or `unit(write session, the transaction's shares)` and
    // answers its result. Grouped: once the unit's transaction is committed, the work
    // the unit queued with after_commit() runs on the calling thread, then run returns.
    // A unit that throws is refused alone: its exception comes out here, and the other
    // units of its transaction run again without it (with fresh shares), so a unit must
    // give the same effect and result when run again (only its last run counts). A
    // failed commit or share finish throws here for every unit of the transaction, and
    // none of their work runs. Otherwise the unit runs in `session` (switched to
    // writes) with shares of its own, finished before run returns; the caller commits.
    // Units never commit or roll back.
    template <class Unit>
    auto run(Session& session, Unit&& unit);

  private:
    using UnitFunction = std::function<void(Session&, TransactionShares&)>;

    struct Pending {
        const UnitFunction* unit;
        std::exception_ptr error;
        std::vector<std::function<void()>> after_commit;  // the unit's, run by its caller
        bool done = false;                                // under the writer's mutex
        std::condition_variable finished;
    };

    template <class Unit>
    static decltype(auto) invoke(Unit& unit, Session& session, TransactionShares& shares);
    void run_alone(Session& session, const UnitFunction& unit);
    void run_grouped(const UnitFunction& unit);
    void write_loop();
    // Runs `group` in one transaction and records each unit's outcome.
    void write_group(std::vector<std::shared_ptr<Pending>> group);

    const Clock& clock_;
    const std::size_t max_units_;
    std::unique_ptr<Engine> engine_;  // the writer's own connection; none when not grouping
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::shared_ptr<Pending>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

template <class Share>
Share& TransactionShares::get(Session& session) {
    static_assert(std::is_base_of_v<TransactionShare, Share>);
    for (auto& [type, share] : shares_)
        if (type == typeid(Share)) return static_cast<Share&>(*share);
    auto made = std::make_unique<Share>(session);
    Share& share = *made;
    shares_.emplace_back(typeid(Share), std::move(made));
    return share;
}

template <class Unit>
decltype(auto) BatchWriter::invoke(Unit& unit, Session& session, TransactionShares& shares) {
    if constexpr (std::is_invocable_v<Unit&, Session&, TransactionShares&>)
        return unit(session, shares);
    else
        return unit(session);
}

template <class Unit>
auto BatchWriter::run(Session& session, Unit&& unit) {
    using Result =
        std::decay_t<decltype(invoke(unit, session, std::declval<TransactionShares&>()))>;
    std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
    const UnitFunction wrapped = [&](Session& writer, TransactionShares& shares) {
        if constexpr (std::is_void_v<Result>) {
            invoke(unit, writer, shares);
            result.emplace(true);
        } else {
            result.emplace(invoke(unit, writer, shares));
        }
    };
    if (groups_commits())
        run_grouped(wrapped);
    else
        run_alone(session, wrapped);
    if constexpr (!std::is_void_v<Result>) return std::move(*result);
}

}  // namespace teskar::api::db
