#include "app/db/wal_sync.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/logging.hpp"

namespace teskar::api::db {

WalSync::WalSync(std::filesystem::path database_file)
    : log_file_(std::filesystem::absolute(database_file).string() + "-wal"),
      thread_([this] { run(); }) {}

WalSync::~WalSync() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void WalSync::note_commit() {
    {
        std::lock_guard lock(mutex_);
        if (pending_) return;
        pending_ = true;
    }
    changed_.notify_all();
}

void WalSync::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return pending_ || stopping_; });
        if (!pending_) return;
        // Commits of the next moments join this sync.
        changed_.wait_for(lock, kLogCommitSyncDelay, [this] { return stopping_; });
        pending_ = false;
        lock.unlock();
        sync_log();
        lock.lock();
    }
}

void WalSync::sync_log() const {
    // Any descriptor of the file syncs what every connection wrote to it.
    const int fd = ::open(log_file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No log (checkpointed and removed, or never made): nothing waits in it.
        if (errno != ENOENT)
            get_logger("teskar.db")
                ->warn("Could not open {} to sync it: {}", log_file_.string(),
                       std::strerror(errno));
        return;
    }
    if (::fdatasync(fd) != 0)
        get_logger("teskar.db")
            ->error("Could not sync {}: {}", log_file_.string(), std::strerror(errno));
    ::close(fd);
}

}  // namespace teskar::api::db
