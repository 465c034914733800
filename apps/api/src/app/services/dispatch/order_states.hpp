#pragma once

#include <span>
#include <string_view>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"

namespace teskar::api::dispatch {

// The live state of one order for its answer.
struct OrderState : EscalationReading {
    std::span<const std::string_view> allowed_next_statuses;  // next_statuses
};

// The rules of the escalation settings as the session sees them now
// (get_escalation_settings).
EscalationRules current_escalation_rules(db::Session& session, DateTime now);

// The states of many orders at one moment under one set of rules.
class OrderStates {
  public:
    OrderStates(const EscalationRules& rules, DateTime now) : rules_(rules), now_(now) {}
    // Under the rules of the settings the session reads.
    OrderStates(db::Session& session, DateTime now);

    // The escalation state of the order at the moment, plus the statuses it may move to.
    OrderState of(const EscalationInput& order) const;
    OrderState of(const DispatchOrder& order) const { return of(escalation_input(order)); }

  private:
    EscalationRules rules_;
    DateTime now_;
};

// OrderStates(session, now).of(order).
OrderState order_state(db::Session& session, const DispatchOrder& order, DateTime now);

}  // namespace teskar::api::dispatch
