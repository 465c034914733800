#pragma once

#include <span>
#include <string_view>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"

namespace teskar::api::dispatch {

// The live state of one order for its answer.
struct OrderState : EscalationState {
    std::span<const std::string_view> allowed_next_statuses;  // next_statuses
};

// The states of many orders at one moment, from one read of the escalation settings
// (get_escalation_settings).
class OrderStates {
  public:
    OrderStates(db::Session& session, DateTime now);

    // The escalation state of `order` at the moment, plus the statuses it may move to.
    // Reads only the order's status, priority and stage stamps.
    OrderState of(const DispatchOrder& order) const;

  private:
    EscalationRules rules_;
    DateTime now_;
};

// OrderStates(session, now).of(order).
OrderState order_state(db::Session& session, const DispatchOrder& order, DateTime now);

}  // namespace teskar::api::dispatch
