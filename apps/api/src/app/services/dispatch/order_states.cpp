#include "app/services/dispatch/order_states.hpp"

#include "app/services/dispatch/escalation_settings.hpp"

namespace teskar::api::dispatch {

OrderStates::OrderStates(db::Session& session, DateTime now)
    : rules_(escalation_rules(get_escalation_settings(session, now))), now_(now) {}

OrderState OrderStates::of(const DispatchOrder& order) const {
    OrderState state;
    static_cast<EscalationState&>(state) = calculate_escalation(order, rules_, now_);
    state.allowed_next_statuses = next_statuses(order.status);
    return state;
}

OrderState order_state(db::Session& session, const DispatchOrder& order, DateTime now) {
    return OrderStates(session, now).of(order);
}

}  // namespace teskar::api::dispatch
