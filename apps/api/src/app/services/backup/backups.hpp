#pragma once

#include <filesystem>
#include <string>

#include "app/services/backup/backup_catalog.hpp"
#include "app/services/backup/postgres_dump.hpp"

namespace teskar::api {

// What one complete backup copies and where it goes.
struct BackupJob {
    std::string backend;  // the database engine's backend name
    std::string database_url;
    std::filesystem::path backup_folder;
    std::filesystem::path evidence_folder;
    std::string created_by;  // the acting user's name, for the manifest
    PostgresDumpLimits postgres_limits;
};

// Makes one complete backup ZIP (database copy, evidence tree, manifest) in the backup
// folder, created when missing; the final name appears only once the ZIP is whole and
// verified, and never replaces another backup. Leaves no work folder or temporary ZIP
// behind, whatever happens. Refusals with their answer are DomainError; other
// errors pass through.
BackupInfo create_backup(const BackupJob& job);

// Moves the finished ZIP `from` into `folder` under `name`, or, when a backup of that
// name exists already, under a name made from the current time; never replaces a
// file. Returns the name used. Throws std::system_error.
std::string publish_backup(const std::filesystem::path& from, const std::filesystem::path& folder,
                           std::string name);

// Removes what interrupted backups left in `folder` (a missing folder holds nothing):
// work folders with their database copies, unfinished ZIPs and their parts. Links are
// removed, never followed. Only while no backup runs, as at the service's start.
// Returns how many entries went; throws std::filesystem::filesystem_error.
std::size_t remove_backup_leftovers(const std::filesystem::path& folder);

// The audit note of a backup made on `backend`.
std::string backup_audit_note(const std::string& backend);

}  // namespace teskar::api
