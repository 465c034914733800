#pragma once

#include <memory>
#include <string>

#include "app/db/engine.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {

enum class Backend { Sqlite, Postgresql };

// What a new test database holds: nothing; every table of the data model (as
// create_missing_tables makes them); or those and the sample installation with
// kSamplePassword (as seed_sample_data makes it). Tables and sample data are copies of
// databases made once (db_templates.hpp).
enum class Schema { None, AllTables, SampleData };

// gtest parameter names: "Sqlite", "Postgresql".
std::string backend_name(Backend backend);

// The PostgreSQL server of the tests (TESKAR_TEST_POSTGRES_URL), or "" when none.
std::string test_postgres_url();

// A fresh database for one test: an SQLite file in a folder with a blank in its name,
// or a PostgreSQL database with a random name, dropped again at the end.
class TestDatabase {
  public:
    explicit TestDatabase(Backend backend, Schema schema = Schema::None);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    Backend backend() const { return backend_; }
    const std::string& url() const { return url_; }
    // SQLite only: the database file.
    const std::filesystem::path& file() const { return file_; }
    api::db::Engine& engine() { return *engine_; }
    // A second engine on the same database (its own pool).
    std::unique_ptr<api::db::Engine> new_engine(api::db::PoolOptions options) const;

  private:
    Backend backend_;
    TempDir folder_;
    std::filesystem::path file_;
    std::string database_name_;
    std::string url_;
    std::unique_ptr<api::db::Engine> engine_;
};

// Runs statements outside any transaction (CREATE DATABASE cannot run in one).
void run_outside_transaction(api::db::Engine& engine, const std::string& sql);

}  // namespace teskar::test

// Skips a PostgreSQL test without a test server, except in CI (CI=true), where the
// missing server is a failure.
#define TESKAR_REQUIRE_BACKEND(backend)                                                  \
    do {                                                                                 \
        if ((backend) == ::teskar::test::Backend::Postgresql &&                          \
            ::teskar::test::test_postgres_url().empty()) {                               \
            const char* ci = std::getenv("CI");                                          \
            if (ci && std::string(ci) == "true")                                         \
                FAIL() << "TESKAR_TEST_POSTGRES_URL is not set (required when CI=true)"; \
            GTEST_SKIP() << "TESKAR_TEST_POSTGRES_URL is not set";                       \
        }                                                                                \
    } while (false)
