#pragma once

#include <string>

#include "app/db/dialect.hpp"

namespace teskar::api::db {

// Where a database URL points, in the form the driver opens.
struct DatabaseTarget {
    Dialect dialect = Dialect::Sqlite;
    // SQLite: the file path as written after "sqlite:///" (relative to the working
    // directory unless absolute; ":memory:" or empty for a memory database).
    std::string sqlite_path;
    // The driver's connection text.
    std::string connect_string;
};

// Reads "sqlite:///path" (also "sqlite+driver:///path") and "postgresql://…" or
// "postgres://…" (also "postgresql+driver://…"). Throws std::invalid_argument with
// a sentence for any other text.
DatabaseTarget parse_database_url(const std::string& url);

}  // namespace teskar::api::db
