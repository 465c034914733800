/*
 * Gives a test its own database and removes it afterwards. The constructor first brings the
 * database into being, as a file or on the server, then settles url_ and opens engine_ on it;
 * new_engine opens further pools on the same url_. database_name_ stays empty for SQLite, which
 * tells the destructor that there is nothing to drop on a server.
 */
#include "support/db_test_database.hpp"

#include <cstdlib>
#include <random>

#include "app/db/statement.hpp"
#include "support/db_templates.hpp"

namespace teskar::test {
namespace {

// Lower-case letters, digits and underscores alone, so the name can stand unquoted in CREATE
// DATABASE and DROP DATABASE.
std::string random_name() {
    std::random_device device;
    std::mt19937_64 generator(device());
    const char* digits = "0123456789abcdef";
    std::string name = "teskar_t_";
    for (int i = 0; i < 12; ++i) name += digits[generator() % 16];
    return name;
}

}  // namespace

std::string backend_name(Backend backend) {
    return backend == Backend::Sqlite ? "Sqlite" : "Postgresql";
}

std::string test_postgres_url() {
    const char* url = std::getenv("TESKAR_TEST_POSTGRES_URL");
    return url ? url : "";
}

void run_outside_transaction(api::db::Engine& engine, const std::string& sql) {
    api::db::PooledConnection connection = engine.connect();
    api::db::run_command(connection.session(), sql);
}

TestDatabase::TestDatabase(Backend backend, Schema schema) : backend_(backend) {
    if (backend == Backend::Sqlite) {
        std::filesystem::create_directories(folder_ / "data dir");
        file_ = folder_ / "data dir" / "teskar test.db";
        if (schema != Schema::None) copy_sqlite_template(schema, file_);
        url_ = "sqlite:///" + file_.string();
    } else {
        database_name_ = random_name();
        const std::string copied =
            schema == Schema::None ? ""
                                   : " TEMPLATE " + postgres_template(schema, test_postgres_url());
        api::db::Engine server(test_postgres_url());
        run_outside_transaction(server, "CREATE DATABASE " + database_name_ + copied);
        url_ = with_database(test_postgres_url(), database_name_);
    }
    engine_ = std::make_unique<api::db::Engine>(url_);
}

TestDatabase::~TestDatabase() {
    // The engine goes first, so that its own connections are closed before the drop. FORCE ends
    // sessions still open, such as those of an engine from new_engine.
    engine_.reset();
    if (database_name_.empty()) return;
    try {
        api::db::Engine server(test_postgres_url());
        run_outside_transaction(server,
                                "DROP DATABASE IF EXISTS " + database_name_ + " WITH (FORCE)");
    } catch (const std::exception&) {
        // A database left behind dies with the throwaway server.
    }
}

std::unique_ptr<api::db::Engine> TestDatabase::new_engine(api::db::PoolOptions options) const {
    return std::make_unique<api::db::Engine>(url_, options);
}

}  // namespace teskar::test
