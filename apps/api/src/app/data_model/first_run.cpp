#include "app/data_model/first_run.hpp"

#include "app/data_model/runtime_schema.hpp"
#include "app/data_model/tables.hpp"
#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/user.hpp"

namespace teskar::api::data_model {

bool run_first_run_gate(db::Engine& engine, const std::function<void()>& seed) {
    create_missing_tables(engine);
    ensure_runtime_schema(engine);
    std::int64_t users = 0;
    {
        db::Session session(engine, db::TransactionMode::Read);
        users = session.query<User>().count();
    }
    // A database with any user, active or not, is never seeded again.
    if (users != 0) return false;
    seed();
    return true;
}

}  // namespace teskar::api::data_model
