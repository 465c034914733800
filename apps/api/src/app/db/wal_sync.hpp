#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace teskar::api::db {

// The longest a commit that did not wait for the disk stays only in the system's cache.
inline constexpr std::chrono::milliseconds kLogCommitSyncDelay{100};

// Brings an SQLite file's write-ahead log to the disk shortly after commits that did not
// wait for it: one sync of the log covers every commit written to it before, so commits
// made close together share it. Any fully synced commit does the same at once.
class WalSync {
  public:
    explicit WalSync(std::filesystem::path database_file);
    // Syncs what is still pending, then ends the thread.
    ~WalSync();
    WalSync(const WalSync&) = delete;
    WalSync& operator=(const WalSync&) = delete;

    // A commit was written to the log without waiting for the disk.
    void note_commit();

  private:
    void run();
    void sync_log() const;

    const std::filesystem::path log_file_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool pending_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace teskar::api::db
