/*
 * Names, finds and describes the backup ZIPs of one folder. backup_file_name builds names that
 * is_backup_name must accept, since listing and download both filter by it; change the two
 * together. Nothing is cached: each listing scans the folder and opens every matching file. A
 * folder that cannot be read makes a listing throw, while a download answers "Backup not found".
 */
#include "app/services/backup/backup_catalog.hpp"

#include <sys/stat.h>

#include <algorithm>

#include "app/errors.hpp"
#include "app/services/backup/backup_zip.hpp"

namespace teskar::api {
namespace {

DateTime modification_time(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        throw std::filesystem::filesystem_error("Cannot read the time of", file,
                                                std::error_code(errno, std::generic_category()));
    // Microseconds since the epoch, with finer digits dropped: 1 s and 500,000,900 ns give
    // 1,500,000.
    return DateTime{static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000 +
                    info.st_mtim.tv_nsec / 1000};
}

bool any_starts_with(const std::vector<std::string>& names, std::string_view prefix) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& name) { return name.starts_with(prefix); });
}

}  // namespace

Json backup_json(const BackupInfo& backup) {
    return {{"filename", backup.filename},
            {"created_at", to_api_text(backup.created_at)},
            {"size_bytes", backup.size_bytes},
            {"includes_database", backup.includes_database},
            {"includes_storage", backup.includes_storage}};
}

std::string backup_file_name(const DateTime& now) {
    // The storage form "YYYY-MM-DD HH:MM:SS.ffffff" holds every digit the name needs.
    const std::string stamp = to_storage_text(now);
    std::string digits;
    for (char c : stamp)
        if (c >= '0' && c <= '9') digits += c;
    // The 20 digits split into 8 for the date, 6 for the time and 6 for the microseconds, so
    // 14:07:09.000123 ends the name with 140709_000123. Fixed widths make the names sort by time.
    return std::string(kBackupPrefix) + digits.substr(0, 8) + "_" + digits.substr(8, 6) + "_" +
           digits.substr(14, 6) + std::string(kBackupSuffix);
}

bool is_backup_name(std::string_view name) {
    // The shortest accepted name has 18 characters, prefix and suffix with nothing between; what
    // stands between them is not checked.
    return name.size() >= kBackupPrefix.size() + kBackupSuffix.size() &&
           name.starts_with(kBackupPrefix) && name.ends_with(kBackupSuffix);
}

BackupInfo describe_backup(const std::filesystem::path& file) {
    BackupInfo backup;
    backup.filename = file.filename().string();
    backup.created_at = modification_time(file);
    backup.size_bytes = std::filesystem::file_size(file);
    // For an unreadable ZIP the flags keep their false defaults, and the backup is still listed
    // with its size and time.
    if (const auto names = zip_member_names(file)) {
        backup.includes_database = any_starts_with(*names, "database/");
        backup.includes_storage = any_starts_with(*names, "storage/");
    }
    return backup;
}

std::vector<std::filesystem::path> backup_files(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (is_backup_name(entry.path().filename().string()) &&
            std::filesystem::is_regular_file(entry.symlink_status()))
            files.push_back(entry.path());
    return files;
}

std::vector<BackupInfo> list_backups(const std::filesystem::path& folder, std::size_t limit) {
    std::vector<BackupInfo> backups;
    for (const auto& file : backup_files(folder)) backups.push_back(describe_backup(file));
    // Equal times fall back to the filename, so the order does not depend on the folder scan. The
    // limit is applied after sorting, or it would keep arbitrary files.
    std::sort(backups.begin(), backups.end(), [](const BackupInfo& a, const BackupInfo& b) {
        return a.created_at != b.created_at ? a.created_at > b.created_at : a.filename > b.filename;
    });
    if (backups.size() > limit) backups.resize(limit);
    return backups;
}

std::filesystem::path resolve_backup_download(const std::filesystem::path& folder,
                                              std::string_view filename) {
    const DomainError missing = not_found("Backup not found");
    // No folder part, and nothing that could break out of the download header.
    const bool bare = std::none_of(filename.begin(), filename.end(), [](char c) {
        // Without the cast, a signed char would make the bytes of non-ASCII letters negative and
        // so below 0x20.
        return c == '/' || c == '\\' || c == '"' || static_cast<unsigned char>(c) < 0x20;
    });
    if (!bare || !is_backup_name(filename)) throw missing;
    std::error_code error;
    const auto root = std::filesystem::canonical(folder, error);
    if (error) throw missing;
    // The file itself, never what a link in the folder points to.
    const auto candidate = root / std::string(filename);
    // A file that does not exist yields a status of "not found" here rather than an exception, and
    // so ends in the same refusal as a bad name.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(candidate, error)))
        throw missing;
    return candidate;
}

}  // namespace teskar::api
