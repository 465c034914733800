#pragma once

#include <filesystem>
#include <string>

namespace teskar::api {

// Copies the whole live database at `live` into a new file `copy` with SQLite's online
// backup in one pass, on connections of its own, so the copy is consistent while other
// connections keep writing. Throws std::runtime_error with SQLite's message.
void snapshot_sqlite_database(const std::filesystem::path& live, const std::filesystem::path& copy);

// "sqlite3 " and the linked library's version.
std::string sqlite_client_version();

}  // namespace teskar::api
