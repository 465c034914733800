/*
 * Prepares legacy folders for the importer, runs it and lists the files it may leave. A test
 * copies the fixture or writes single files below data/, then passes that folder to run_importer
 * as the source.
 */
#include "support/legacy_import.hpp"

#include <algorithm>

#include "support/temp_dir.hpp"

namespace teskar::test {

namespace fs = std::filesystem;

fs::path legacy_fixture() {
    return fs::path(TESKAR_TEST_SOURCE_DIR) / "fixtures" / "legacy_install";
}

void copy_legacy_fixture(const fs::path& target) {
    fs::create_directories(target);
    // Copies the contents of the fixture, not the folder itself; a file that already exists at the
    // target makes the copy throw.
    fs::copy(legacy_fixture(), target, fs::copy_options::recursive);
}

CommandStreams run_importer(const ImportTarget& target, const fs::path& source) {
    std::map<std::string, std::string> environment = target.environment;
    // Set after the copy, so the target's own fields win over entries of the same name in its
    // environment.
    environment["DATABASE_URL"] = target.database_url;
    environment["REPORT_STORAGE_DIR"] = target.storage.string();
    if (!target.password.empty()) environment["IMPORT_DEFAULT_PASSWORD"] = target.password;
    return run_maintenance_program("teskar-importer", environment, target.working_dir,
                                   {"--source", source.string()});
}

void write_legacy_file(const fs::path& source, const std::string& name, const std::string& text) {
    fs::create_directories(source / "data");
    write_file(source / "data" / name, text);
}

std::vector<std::string> files_below(const fs::path& folder) {
    std::vector<std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), folder).string());
    // Directory iteration has no fixed order; sorting lets tests compare whole lists.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace teskar::test
