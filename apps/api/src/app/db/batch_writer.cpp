#include "app/db/batch_writer.hpp"

#include "app/db/database_url.hpp"

namespace teskar::api::db {
namespace {

bool is_sqlite_file(const DatabaseTarget& target) {
    return target.dialect == Dialect::Sqlite && !target.sqlite_path.empty() &&
           target.sqlite_path != ":memory:";
}

PoolOptions one_connection() {
    PoolOptions options = default_pool_options(Dialect::Sqlite);
    options.pool_size = 1;
    options.max_overflow = 0;
    // The writer keeps its connection; a failed one is replaced at the next checkout.
    options.check_before_use = false;
    return options;
}

}  // namespace

BatchWriter::BatchWriter(const std::string& url, const Clock& clock, std::size_t max_units)
    : clock_(clock), max_units_(max_units) {
    if (!is_sqlite_file(parse_database_url(url))) return;
    engine_ = std::make_unique<Engine>(url, one_connection(),
                                       std::vector<std::string>{"PRAGMA synchronous = NORMAL"});
    thread_ = std::thread([this] { write_loop(); });
}

BatchWriter::~BatchWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    if (thread_.joinable()) thread_.join();
}

std::size_t BatchWriter::queued_units() {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void TransactionShares::finish(Session& session) {
    for (auto& [type, share] : shares_) share->finish(session);
}

void BatchWriter::run_alone(Session& session, const UnitFunction& unit) {
    session.switch_mode(TransactionMode::Write);
    TransactionShares shares;
    unit(session, shares);
    shares.finish(session);
}

void BatchWriter::run_grouped(const UnitFunction& unit) {
    // Shared with the writer's thread, which still signals it after this caller may
    // have returned.
    const auto pending = std::make_shared<Pending>();
    pending->unit = &unit;
    {
        std::unique_lock lock(mutex_);
        queue_.push_back(pending);
        queued_.notify_one();
        pending->finished.wait(lock, [&] { return pending->done; });
    }
    if (pending->error) std::rethrow_exception(pending->error);
    // Here rather than on the writer's thread: broadcasts to many sockets take time.
    run_committed_work(std::move(pending->after_commit));
}

void BatchWriter::write_loop() {
    std::unique_lock lock(mutex_);
    while (true) {
        queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, nothing left
        std::vector<std::shared_ptr<Pending>> group;
        while (!queue_.empty() && group.size() < max_units_) {
            group.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        lock.unlock();
        write_group(group);  // a copy: the units stay listed for their callers
        lock.lock();
        for (const auto& pending : group) pending->done = true;
        lock.unlock();
        // Each caller is woken alone: the others of the queue wait for a later group.
        for (const auto& pending : group) pending->finished.notify_one();
        lock.lock();
    }
}

void BatchWriter::write_group(std::vector<std::shared_ptr<Pending>> group) {
    while (!group.empty()) {
        Session session(*engine_, TransactionMode::Write, clock_);
        TransactionShares shares;
        Pending* current = nullptr;
        try {
            for (const auto& pending : group) {
                current = pending.get();
                (*pending->unit)(session, shares);
                pending->after_commit = session.take_after_commit_work();
            }
            current = nullptr;
            shares.finish(session);
            session.commit();
            return;
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            session.rollback();
            for (const auto& pending : group) pending->after_commit.clear();
            if (!current) {  // the commit or a share failed: every unit of it
                for (const auto& pending : group) pending->error = error;
                return;
            }
            // The failing unit alone is refused; the others run again without it.
            current->error = error;
            std::erase_if(group, [&](const auto& pending) { return pending.get() == current; });
        }
    }
}

}  // namespace teskar::api::db
