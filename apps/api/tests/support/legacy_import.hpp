#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "support/maintenance_command.hpp"

// The legacy installation folder of the tests and runs of the real teskar-importer.
namespace teskar::test {

inline constexpr const char* kImportPassword = "harbour-import-password";

// tests/fixtures/legacy_install: data/ with the 17 files, uploads/ and images/.
std::filesystem::path legacy_fixture();

// A copy of the fixture at `target` (created), so a test may change it.
void copy_legacy_fixture(const std::filesystem::path& target);

// Where a run imports to, and how the command is started.
struct ImportTarget {
    std::string database_url;
    std::filesystem::path storage;      // REPORT_STORAGE_DIR
    std::filesystem::path working_dir;  // may hold a .env
    std::string password = kImportPassword;
    std::map<std::string, std::string> environment = {};  // more variables
};

// teskar-importer --source `source` against `target` (the password is left out when
// empty).
CommandStreams run_importer(const ImportTarget& target, const std::filesystem::path& source);

// Writes `text` as the file `name` of `source`/data (folders created).
void write_legacy_file(const std::filesystem::path& source, const std::string& name,
                       const std::string& text);

// Every regular file below `folder` (none when it does not exist), relative to it.
std::vector<std::string> files_below(const std::filesystem::path& folder);

}  // namespace teskar::test
