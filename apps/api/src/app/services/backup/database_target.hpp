#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/db/dialect.hpp"

namespace teskar::api {

// The backend name the health report, manifests and audit notes show: "sqlite" or
// "postgresql".
std::string backend_name(db::Dialect dialect);

// The absolute path of the SQLite file that the database URL names (a relative path
// against the working directory); nothing for the in-memory database, a URL without
// a path, or a URL of another backend.
std::optional<std::filesystem::path> sqlite_file_path(const std::string& database_url);

// What the health report shows as the database's place: the SQLite file's absolute
// path, else "Managed database server".
std::string database_location(const std::string& database_url);

// The connection parts that a PostgreSQL URL names; empty texts for parts it leaves out.
struct PostgresTarget {
    std::string database;
    std::string user;
    std::optional<std::string> password;
    std::string host;
    std::string port;
};

// Nothing when the text is no readable postgres(ql)[+driver]:// URL.
std::optional<PostgresTarget> parse_postgres_url(const std::string& database_url);

}  // namespace teskar::api
