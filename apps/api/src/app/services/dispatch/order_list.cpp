#include "app/services/dispatch/order_list.hpp"

#include "app/db/query.hpp"
#include "app/services/dispatch/escalation_settings.hpp"

namespace teskar::api::dispatch {

OrderList order_list(db::Session& session, db::TableRows<DispatchOrder> rows, DateTime now) {
    const EscalationRules rules = escalation_rules(get_escalation_settings(session, now));
    OrderList list{std::move(rows), {}, {}};
    list.states.reserve(list.rows.size());
    list.next_statuses.reserve(list.rows.size());
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        const DispatchOrder order = list.rows.row(i);
        list.states.push_back(calculate_escalation(order, rules, now));
        list.next_statuses.push_back(allowed_next_statuses(order.status));
    }
    return list;
}

}  // namespace teskar::api::dispatch
