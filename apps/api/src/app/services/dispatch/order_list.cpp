#include "app/services/dispatch/order_list.hpp"

#include <array>

namespace teskar::api::dispatch {
namespace {

// An order with only the columns OrderStates::of reads set from the cells: a whole row
// would also parse every other stamp and the recipients' JSON.
DispatchOrder state_columns(const std::vector<db::Value>& cells) {
    using Order = DispatchOrder;
    static const db::Table<Order>& table = Order::table();
    static const std::array<std::size_t, 6> columns{
        table.index_of(&Order::status),      table.index_of(&Order::priority),
        table.index_of(&Order::created_at),  table.index_of(&Order::acknowledged_at),
        table.index_of(&Order::en_route_at), table.index_of(&Order::on_scene_at)};
    Order order;
    for (const std::size_t column : columns) table.access(column).set(order, cells.at(column));
    return order;
}

}  // namespace

OrderList order_list(db::Session& session, db::TableRows<DispatchOrder> rows, DateTime now) {
    const OrderStates states(session, now);
    OrderList list{std::move(rows), {}};
    list.states.reserve(list.rows.size());
    for (const std::vector<db::Value>& cells : list.rows.cells)
        list.states.push_back(states.of(state_columns(cells)));
    return list;
}

}  // namespace teskar::api::dispatch
