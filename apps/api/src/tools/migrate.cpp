// teskar-migrate: brings the database of DATABASE_URL (read like the service reads
// its settings) to the current tables and columns. The service itself upgrades only
// SQLite files; a site server's PostgreSQL database is upgraded by running this
// before the new service starts. Prints a JSON summary; exits non-zero on failure.

#include <cstdlib>
#include <iostream>

#include "app/config/settings.hpp"
#include "app/data_model/runtime_schema.hpp"
#include "app/db/engine.hpp"
#include "app/json.hpp"

int main(int argc, char**) {
    using namespace teskar::api;
    if (argc > 1) {
        std::cerr << "teskar-migrate takes no arguments; it reads DATABASE_URL from the "
                     "environment or .env in the working directory.\n";
        return 2;
    }
    try {
        const auto engine = db::engine_for(get_settings());
        const data_model::SchemaChanges changes = data_model::migrate_schema(*engine);
        Json summary = Json::object();
        summary["status"] = "ok";
        summary["dialect"] = engine->dialect() == db::Dialect::Sqlite ? "sqlite" : "postgresql";
        summary["created_tables"] = changes.created_tables;
        summary["added_columns"] = changes.added_columns;
        std::cout << summary.dump() << std::endl;
        return EXIT_SUCCESS;
    } catch (const std::exception& error) {
        std::cerr << "teskar-migrate: " << error.what() << std::endl;
        return EXIT_FAILURE;
    }
}
