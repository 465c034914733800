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

void BatchWriter::run_grouped(const std::function<void(Session&)>& unit) {
    Pending pending{&unit, nullptr, {}};
    {
        std::unique_lock lock(mutex_);
        queue_.push_back(&pending);
        queued_.notify_one();
        finished_.wait(lock, [&] { return pending.done; });
    }
    if (pending.error) std::rethrow_exception(pending.error);
    // Here rather than on the writer's thread: broadcasts to many sockets take time.
    run_committed_work(std::move(pending.after_commit));
}

void BatchWriter::write_loop() {
    std::unique_lock lock(mutex_);
    while (true) {
        queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, nothing left
        std::deque<Pending*> group;
        while (!queue_.empty() && group.size() < max_units_) {
            group.push_back(queue_.front());
            queue_.pop_front();
        }
        lock.unlock();
        write_group(group);  // a copy: the units stay listed for their callers
        lock.lock();
        for (Pending* pending : group) pending->done = true;
        finished_.notify_all();
    }
}

void BatchWriter::write_group(std::deque<Pending*> group) {
    while (!group.empty()) {
        Session session(*engine_, TransactionMode::Write, clock_);
        Pending* current = nullptr;
        try {
            for (Pending* pending : group) {
                current = pending;
                (*pending->unit)(session);
                pending->after_commit = session.take_after_commit_work();
            }
            current = nullptr;
            session.commit();
            return;
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            session.rollback();
            for (Pending* pending : group) pending->after_commit.clear();
            if (!current) {  // the commit failed: every unit of it
                for (Pending* pending : group) pending->error = error;
                return;
            }
            // The failing unit alone is refused; the others run again without it.
            current->error = error;
            std::erase(group, current);
        }
    }
}

}  // namespace teskar::api::db
