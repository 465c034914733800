#include "app/services/backup/backups.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "app/datetime.hpp"
#include "app/errors.hpp"
#include "app/json.hpp"
#include "app/platform/atomic_file.hpp"
#include "app/platform/secure_random.hpp"
#include "app/services/backup/backup_zip.hpp"
#include "app/services/backup/database_target.hpp"
#include "app/services/backup/sqlite_snapshot.hpp"
#include "app/services/system/system_version.hpp"

namespace teskar::api {
namespace {

namespace fs = std::filesystem;

constexpr const char* kManifestName = "backup_manifest.json";
constexpr std::string_view kWorkFolderPrefix = ".teskar_backup_";
// The unfinished ZIP's suffix; its part archives and libzip's own temporary files add
// more after it.
constexpr std::string_view kUnfinishedSuffix = ".tmp";
constexpr const char* kPostgresDumpName = "teskar_postgresql.dump";
constexpr int kNameAttempts = 5;

// A folder of its own inside the backup folder, removed with its content when done.
class WorkFolder {
  public:
    explicit WorkFolder(const fs::path& parent) {
        for (;;) {
            path_ = parent / (std::string(kWorkFolderPrefix) + hex_encode(secure_random_bytes(8)));
            if (fs::create_directory(path_)) return;
        }
    }
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Removes the file when the scope ends, if it is still there.
class RemovedAtEnd {
  public:
    explicit RemovedAtEnd(fs::path path) : path_(std::move(path)) {}
    ~RemovedAtEnd() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

  private:
    fs::path path_;
};

struct DatabaseCopy {
    std::string format;
    std::string member;  // path inside the archive
    std::uintmax_t size_bytes = 0;
    std::string client;
};

DatabaseCopy copy_database(const BackupJob& job, const fs::path& sqlite_file,
                           const fs::path& work) {
    DatabaseCopy copy;
    if (job.backend == "sqlite") {
        copy.member = "database/" + sqlite_file.filename().string();
        fs::create_directories(work / "database");
        snapshot_sqlite_database(sqlite_file, work / copy.member);
        copy.format = "sqlite-online-snapshot";
        copy.client = sqlite_client_version();
    } else {
        copy.member = std::string("database/") + kPostgresDumpName;
        copy.client =
            dump_postgres_database(job.database_url, work / copy.member, job.postgres_limits);
        copy.format = "postgresql-custom";
    }
    copy.size_bytes = fs::file_size(work / copy.member);
    return copy;
}

bool is_folder(const fs::path& candidate, const fs::path& folder) {
    std::error_code error;
    return fs::equivalent(candidate, folder, error);
}

// Evidence files are only ever replaced by a rename or removed, never changed in place,
// so a hard link is as good a snapshot as a copy and writes no data; other volumes
// get a real copy.
void copy_evidence_file(const fs::directory_entry& from, const fs::path& to) {
    std::error_code linked;
    // A link would be copied as a link; its target's content is what counts.
    if (!from.is_symlink()) fs::create_hard_link(from.path(), to, linked);
    if (from.is_symlink() || linked) fs::copy_file(from.path(), to);
}

// Copies every file of the evidence tree below `destination`, leaving out the backup
// folder when it lies inside the tree. Returns the number of files copied.
std::size_t copy_evidence(const fs::path& evidence, const fs::path& destination,
                          const fs::path& backup_folder) {
    std::size_t count = 0;
    fs::create_directories(destination);
    for (auto entry = fs::recursive_directory_iterator(evidence);
         entry != fs::recursive_directory_iterator(); ++entry) {
        const fs::path target = destination / entry->path().lexically_relative(evidence);
        if (entry->is_directory()) {
            if (is_folder(entry->path(), backup_folder)) {
                entry.disable_recursion_pending();
            } else if (!entry->is_symlink()) {  // linked folders are not followed
                fs::create_directories(target);
            }
        } else if (entry->is_regular_file()) {
            copy_evidence_file(*entry, target);
            ++count;
        } else {
            // A broken link or a special file: the backup would silently lack it.
            throw std::runtime_error("Evidence entry is not a readable file: " +
                                     entry->path().string());
        }
    }
    return count;
}

}  // namespace

std::string publish_backup(const fs::path& from, const fs::path& folder, std::string name) {
    for (int attempt = 0;; ++attempt) {
        const fs::path to = folder / name;
        int moved = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL) {
            // A file system without the flag: a hard link also refuses an existing name.
            moved = ::link(from.c_str(), to.c_str());
            if (moved == 0) ::unlink(from.c_str());
        }
        if (moved == 0) return name;
        if (errno != EEXIST || attempt + 1 == kNameAttempts)
            throw std::system_error(errno, std::generic_category(),
                                    "Cannot rename onto " + to.string());
        name = backup_file_name(utc_now());
    }
}

std::size_t remove_backup_leftovers(const fs::path& folder) {
    const std::string unfinished = std::string(kBackupSuffix) + std::string(kUnfinishedSuffix);
    std::vector<fs::path> leftovers;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(kWorkFolderPrefix) ||
            (name.starts_with(kBackupPrefix) && name.find(unfinished) != std::string::npos))
            leftovers.push_back(entry.path());
    }
    // remove_all removes a link itself, not what it points to.
    for (const fs::path& leftover : leftovers) fs::remove_all(leftover);
    return leftovers.size();
}

std::string backup_audit_note(const std::string& backend) {
    return backend + " database and evidence storage included; environment secrets excluded";
}

BackupInfo create_backup(const BackupJob& job) {
    fs::create_directories(job.backup_folder);
    fs::path sqlite_file;
    if (job.backend == "sqlite") {
        const auto path = sqlite_file_path(job.database_url);
        if (!path || !fs::exists(*path))
            throw DomainError(Refusal::Failed,
                              "Database file not found: " + (path ? path->string() : "None"));
        sqlite_file = *path;
    } else if (job.backend != "postgresql") {
        throw DomainError(Refusal::NotImplemented,
                          "Automated database backup is not available for " + job.backend + ".");
    }
    const std::string name = backup_file_name(utc_now());

    const WorkFolder work(job.backup_folder);
    const DatabaseCopy database = copy_database(job, sqlite_file, work.path());
    Json manifest{{"version", system::kVersion},
                  {"created_at", to_utc_offset_text(utc_now())},
                  {"created_by", job.created_by},
                  {"database_backend", job.backend},
                  {"database_format", database.format},
                  {"database_file", database.member},
                  {"database_size_bytes", database.size_bytes},
                  {"database_client", database.client},
                  {"includes_environment_secrets", false}};
    std::size_t evidence_files = 0;
    if (fs::is_directory(job.evidence_folder))
        evidence_files =
            copy_evidence(job.evidence_folder, work.path() / "storage", job.backup_folder);
    manifest["evidence_file_count"] = evidence_files;
    write_file_atomically(work.path() / kManifestName, manifest.dump(2));

    const fs::path temporary = job.backup_folder / (name + std::string(kUnfinishedSuffix));
    const RemovedAtEnd temporary_guard(temporary);
    write_folder_zip(work.path(), temporary);
    if (const auto damaged = first_damaged_member(temporary))
        throw DomainError(Refusal::Failed, "Backup ZIP validation failed at " + *damaged + ".");
    const std::string published = publish_backup(temporary, job.backup_folder, name);
    return describe_backup(job.backup_folder / published);
}

}  // namespace teskar::api
