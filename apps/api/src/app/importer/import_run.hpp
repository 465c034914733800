#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "app/importer/password_hashes.hpp"
#include "app/importer/source_data.hpp"
#include "app/importer/summary.hpp"

namespace teskar::api::db {
class Engine;
}

// One run of the legacy importer. run_import does it all; the pieces below it let a
// benchmark time the hashing apart.
namespace teskar::api::importer {

struct ImportRequest {
    std::string source;             // the folder of the older installation, as given
    std::string password;           // import_default_password: new users' temporary password
    std::filesystem::path storage;  // report_storage_path: the evidence root
};

// Reads the source folder's `data`, creates the missing tables (and upgrades SQLite
// files), hashes the password for each new user, then imports everything in one
// transaction and copies the evidence; answers the counts once committed.
// Throws DataFolderMissing before anything else, ImportError for an empty password
// before touching the database, and any error on the way, with nothing committed and
// the copied evidence removed again. Skipped rows are reported on `warnings`.
ImportCounts run_import(db::Engine& engine, const ImportRequest& request, std::ostream& warnings);

// How many hashes run at once: each Argon2id hash already uses four lanes of its own.
unsigned hashing_threads();

// `source`/data; throws DataFolderMissing ("Data folder not found: …") when it is not
// a folder.
std::filesystem::path data_folder(const std::string& source);

// The users.json names that no stored user has (the database's tables must exist).
std::vector<std::string> names_to_hash(db::Engine& engine, const SourceData& data);

// The transaction of a run: every record of `data`, evidence looked up in
// `source_folder` (absolute, links resolved) and copied under `storage`, new users with
// their hash from `hashes`; committed at the end.
ImportCounts import_records(db::Engine& engine, const SourceData& data,
                            const std::filesystem::path& source_folder,
                            const PasswordHashes& hashes, const std::filesystem::path& storage,
                            std::ostream& warnings);

}  // namespace teskar::api::importer
