/*
 * Joins the escalation reading of an order with the statuses it may move to next. An OrderStates
 * built from a session reads the settings once and then serves any number of orders.
 */
#include "app/services/dispatch/order_states.hpp"

#include "app/services/dispatch/escalation_settings.hpp"

namespace teskar::api::dispatch {

EscalationRules current_escalation_rules(db::Session& session, DateTime now) {
    return escalation_rules(get_escalation_settings(session, now));
}

OrderStates::OrderStates(db::Session& session, DateTime now)
    : OrderStates(current_escalation_rules(session, now), now) {}

OrderState OrderStates::of(const EscalationInput& order) const {
    OrderState state;
    // Fills only the inherited EscalationReading part; the next statuses are set separately below.
    static_cast<EscalationReading&>(state) = read_escalation(order, rules_, now_);
    state.allowed_next_statuses = next_statuses(order.status);
    return state;
}

// Reads the settings on every call; for several orders, build one OrderStates and reuse it.
OrderState order_state(db::Session& session, const DispatchOrder& order, DateTime now) {
    return OrderStates(session, now).of(order);
}

}  // namespace teskar::api::dispatch
