/*
 * Builds dispatch orders, stores them directly through a database session and reads stored state
 * back for comparison. Writing goes through a session that is committed at the end, reading
 * through sessions in Read mode.
 */
#include "support/dispatch_rows.hpp"

#include "app/db/query.hpp"
#include "app/db/row_json.hpp"
#include "app/db/session.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/officer_status.hpp"

namespace teskar::test {

api::DispatchOrder order_row(const std::string& id, const std::string& status,
                             api::DateTime created, const std::string& assignee) {
    return api::DispatchOrder{.dispatch_id = id,
                              .created_at = created,
                              .site = "North Gate",
                              .title = "Check the gate",
                              .assigned_to = assignee,
                              .created_by = "dispatcher",
                              .updated_by = "dispatcher",
                              .status = status};
}

void store_orders(api::db::Engine& engine, const std::vector<api::DispatchOrder>& orders) {
    api::db::Session session(engine);
    // The loop works on a copy, so whatever add does to the row, the caller's list stays as it
    // was. The commit comes after the loop: if adding one order throws, the commit is not reached.
    for (api::DispatchOrder order : orders) session.add(order);
    session.commit();
}

api::DispatchOrder stored_order(api::db::Engine& engine, const std::string& id) {
    api::db::Session session(engine, api::db::TransactionMode::Read);
    return session.get<api::DispatchOrder>(id).value();
}

// Puts the three tables into one JSON array, each sorted by its id or username. Without the sort,
// the same rows could come back in another order and two snapshots of unchanged data would differ.
std::string dispatch_snapshot(api::db::Engine& engine) {
    api::db::Session session(engine, api::db::TransactionMode::Read);
    api::Json all = api::Json::array();
    for (const auto& row :
         session.query<api::DispatchOrder>().order_by(&api::DispatchOrder::dispatch_id).all())
        all.push_back(api::db::row_to_json(row));
    for (const auto& row :
         session.query<api::OfficerStatus>().order_by(&api::OfficerStatus::username).all())
        all.push_back(api::db::row_to_json(row));
    for (const auto& row : session.query<api::AuditEvent>().order_by(&api::AuditEvent::id).all())
        all.push_back(api::db::row_to_json(row));
    return all.dump();
}

// Keeps the order of the answers, so a test can check sorting as well as content.
std::vector<std::string> ids_of(const api::Json& answers) {
    std::vector<std::string> ids;
    for (const api::Json& answer : answers) ids.push_back(answer.at("dispatch_id"));
    return ids;
}

}  // namespace teskar::test
