#include "app/db/first_run.hpp"

#include "app/db/runtime_schema.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/models/user.hpp"

namespace teskar::api::db {

bool run_first_run_gate(Engine& engine, const std::function<void()>& seed) {
    create_missing_tables(engine);
    ensure_runtime_schema(engine);
    std::int64_t users = 0;
    {
        Session session(engine);
        users = session.query<User>().count();
    }
    // A database with any user, active or not, is never seeded again.
    if (users != 0) return false;
    seed();
    return true;
}

bool run_first_run_gate(const std::function<void()>& seed) {
    return run_first_run_gate(engine(), seed);
}

}  // namespace teskar::api::db
