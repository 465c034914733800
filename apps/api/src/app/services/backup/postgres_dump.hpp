#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace teskar::api {

struct PostgresDumpLimits {
    std::chrono::milliseconds version{std::chrono::seconds(30)};
    std::chrono::milliseconds dump{std::chrono::seconds(900)};
    std::chrono::milliseconds restore_list{std::chrono::seconds(120)};
};

// Dumps the database of `database_url` in pg_dump's custom format into
// `dump_file` (its folder is created) and proves it readable with `pg_restore --list`.
// The password reaches pg_dump only through its environment. Returns the trimmed
// `pg_dump --version` text. Failures are DomainErrors with the answer to give, except a
// dump that fails once the disk of `dump_file` is full: a filesystem_error with
// ENOSPC, answered as every write that finds the disk full.
std::string dump_postgres_database(const std::string& database_url,
                                   const std::filesystem::path& dump_file,
                                   const PostgresDumpLimits& limits = {});

}  // namespace teskar::api
