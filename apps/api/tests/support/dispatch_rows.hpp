#pragma once

#include <string>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/engine.hpp"
#include "app/json.hpp"
#include "app/models/dispatch_order.hpp"

// Dispatch orders written straight into a service's database, as earlier requests or an
// import would have left them, and what the tests read back.
namespace teskar::test {

// An order at "North Gate" titled "Check the gate", created by "dispatcher".
api::DispatchOrder order_row(const std::string& id, const std::string& status,
                             api::DateTime created, const std::string& assignee);

// Adds the rows in one commit.
void store_orders(api::db::Engine& engine, const std::vector<api::DispatchOrder>& orders);

// The stored row; throws when there is none.
api::DispatchOrder stored_order(api::db::Engine& engine, const std::string& id);

// Every audit row, officer status row and dispatch order, to show that a refusal
// changed nothing.
std::string dispatch_snapshot(api::db::Engine& engine);

// The `dispatch_id` of each answer of a list.
std::vector<std::string> ids_of(const api::Json& answers);

}  // namespace teskar::test
