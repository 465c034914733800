#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/datetime.hpp"
#include "app/json.hpp"

namespace teskar::api {

inline constexpr std::string_view kBackupPrefix = "TESKAR_Backup_";
inline constexpr std::string_view kBackupSuffix = ".zip";

// One final backup ZIP in the backup folder.
struct BackupInfo {
    std::string filename;
    DateTime created_at;  // the file's modification time
    std::uintmax_t size_bytes = 0;
    bool includes_database = false;  // some member's name begins with "database/"
    bool includes_storage = false;   // some member's name begins with "storage/"
};

// The source of the backup's answer record `BackupOut`.
Json backup_json(const BackupInfo& backup);

// "TESKAR_Backup_YYYYMMDD_HHMMSS_ffffff.zip" for the UTC time `now`.
std::string backup_file_name(const DateTime& now);

// Named like a final backup: the prefix, anything, then ".zip".
bool is_backup_name(std::string_view name);

// Describes the file; a file that is no readable ZIP has both flags false.
BackupInfo describe_backup(const std::filesystem::path& file);

// The regular files named like backups in `folder` (which must exist), any order; links
// are not followed.
std::vector<std::filesystem::path> backup_files(const std::filesystem::path& folder);

// The backups of `folder`, newest modification time first, at most `limit`.
std::vector<BackupInfo> list_backups(const std::filesystem::path& folder, std::size_t limit);

// The path of the backup `filename` for download: a bare name with the prefix and
// suffix of a regular file (not a link) in `folder`. Anything else throws
// Refusal::NotFound "Backup not found".
std::filesystem::path resolve_backup_download(const std::filesystem::path& folder,
                                              std::string_view filename);

}  // namespace teskar::api
