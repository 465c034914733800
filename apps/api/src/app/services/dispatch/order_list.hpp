#pragma once

#include <vector>

#include "app/datetime.hpp"
#include "app/db/table_rows.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/services/dispatch/order_states.hpp"

namespace teskar::api::dispatch {

// Orders as read, each with what its DispatchOut lays over the stored columns.
struct OrderList {
    db::TableRows<DispatchOrder> rows;
    std::vector<OrderState> states;  // at the list's moment, one per row
};

// The states of `rows` at `now` under `rules`.
OrderList order_list(const EscalationRules& rules, db::TableRows<DispatchOrder> rows, DateTime now);

}  // namespace teskar::api::dispatch
