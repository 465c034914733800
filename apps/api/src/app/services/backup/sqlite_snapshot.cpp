#include "app/services/backup/sqlite_snapshot.hpp"

#include <sqlite3.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace teskar::api {
namespace {

constexpr int kBusyTimeoutMs = 10'000;
constexpr int kStepAttempts = 50;

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

Connection open(const std::filesystem::path& path, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK)
        throw std::runtime_error("Cannot open SQLite database " + path.string() + ": " +
                                 (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    return db;
}

}  // namespace

void snapshot_sqlite_database(const std::filesystem::path& live,
                              const std::filesystem::path& copy) {
    // Read-write without create: a missing live file is an error, never a new database.
    Connection source = open(live, SQLITE_OPEN_READWRITE);
    Connection target = open(copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);

    for (int attempt = 0;; ++attempt) {
        sqlite3_backup* backup = sqlite3_backup_init(target.get(), "main", source.get(), "main");
        if (!backup)
            throw std::runtime_error(std::string("SQLite backup failed: ") +
                                     sqlite3_errmsg(target.get()));
        const int step = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
        if (step == SQLITE_DONE) return;
        // A writer holding a lock for a moment: copy again from the start.
        if ((step == SQLITE_BUSY || step == SQLITE_LOCKED) && attempt + 1 < kStepAttempts) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        const std::string message = std::string("SQLite backup failed: ") + sqlite3_errstr(step);
        // Kept as an errno error, so that callers can tell a full disk.
        if (step == SQLITE_FULL) throw std::system_error(ENOSPC, std::generic_category(), message);
        throw std::runtime_error(message);
    }
}

std::string sqlite_client_version() { return std::string("sqlite3 ") + sqlite3_libversion(); }

}  // namespace teskar::api
