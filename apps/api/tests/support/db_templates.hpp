#pragma once

#include <filesystem>
#include <string>

#include "support/db_test_database.hpp"

// Databases built once and copied for each test that asks for them: building the schema
// and hashing the sample password cost more than a copy, and every test process would
// otherwise do it again. Each build of the test program has its own (a rebuild may have
// changed the tables); sample data is made again after a minute, so that its times stay
// close to the test's.
namespace teskar::test {

// Copies the SQLite database holding `schema` (not Schema::None) to `file`. The template
// lives beside the test program and is made under a file lock, so parallel test
// processes make it once.
void copy_sqlite_template(Schema schema, const std::filesystem::path& file);

// The name of the database holding `schema` on the PostgreSQL server at `server_url` (one
// server per process), made under an advisory lock. Nothing stays connected to it, so
// CREATE DATABASE … TEMPLATE can copy it.
std::string postgres_template(Schema schema, const std::string& server_url);

// `url` with its database name replaced.
std::string with_database(const std::string& url, const std::string& database);

}  // namespace teskar::test
