/*
 * Turns order rows as the database returned them into a list that pairs each row with its live
 * state. The rows move into the result first, then one pass reads six columns per row by index and
 * hands them to a single OrderStates, so the whole list is judged at one moment under one set of
 * rules. States are appended in row order, which keeps states[i] belonging to row i.
 */
#include "app/services/dispatch/order_list.hpp"

namespace teskar::api::dispatch {
namespace {

using Order = DispatchOrder;

const db::Table<Order>& table() { return Order::table(); }

// A text cell as read, without a copy unless it must be converted.
std::string_view text_cell(const std::vector<db::Value>& cells, std::size_t column,
                           std::string& converted) {
    const db::Value& cell = cells.at(column);
    // The view points into the cell itself, so it is good only while the row's cells stay where
    // they are.
    if (const auto* text = std::get_if<std::string>(&cell)) return *text;
    // Here the view points into the caller's buffer and lasts until that buffer is next written.
    converted = db::read_text(cell, table().columns()[column].name);
    return converted;
}

std::optional<DateTime> time_cell(const std::vector<db::Value>& cells, std::size_t column) {
    return db::from_value<std::optional<DateTime>>(cells.at(column),
                                                   table().columns()[column].name);
}

}  // namespace

OrderList order_list(const EscalationRules& rules, db::TableRows<DispatchOrder> rows,
                     DateTime now) {
    // Column positions depend only on the table definition, so they are looked up once, on the
    // first call, and kept for later ones.
    static const std::size_t status = table().index_of(&Order::status);
    static const std::size_t priority = table().index_of(&Order::priority);
    static const std::size_t created_at = table().index_of(&Order::created_at);
    static const std::size_t acknowledged_at = table().index_of(&Order::acknowledged_at);
    static const std::size_t en_route_at = table().index_of(&Order::en_route_at);
    static const std::size_t on_scene_at = table().index_of(&Order::on_scene_at);
    const OrderStates states(rules, now);
    OrderList list{std::move(rows), {}};
    list.states.reserve(list.rows.size());
    // Status and priority each need a buffer of their own, because both views are in use in the
    // same EscalationInput; with a shared one, converting the second would overwrite the first.
    std::string status_text;
    std::string priority_text;
    // Only the columns the states read are converted: a whole row would also parse
    // every other stamp and the recipients' JSON.
    for (const std::vector<db::Value>& cells : list.rows.cells)
        list.states.push_back(
            states.of(EscalationInput{.status = text_cell(cells, status, status_text),
                                      .priority = text_cell(cells, priority, priority_text),
                                      .created_at = db::read_datetime(
                                          cells.at(created_at), table().columns()[created_at].name),
                                      .acknowledged_at = time_cell(cells, acknowledged_at),
                                      .en_route_at = time_cell(cells, en_route_at),
                                      .on_scene_at = time_cell(cells, on_scene_at)}));
    return list;
}

}  // namespace teskar::api::dispatch
