#include "app/routers/escalation_step.hpp"

#include "app/services/dispatch/escalation_schedule.hpp"
#include "app/services/dispatch/order_states.hpp"

namespace teskar::api::routers {

void refresh_stored_escalations(http::RouteContext& ctx) {
    ctx.app.escalations.refresh(ctx.session, ctx.now());
}

dispatch::EscalationRules refresh_escalations_for_states(http::RouteContext& ctx, DateTime now) {
    if (auto rules = ctx.app.escalations.refresh(ctx.session, now)) return *rules;
    return dispatch::current_escalation_rules(ctx.session, now);
}

}  // namespace teskar::api::routers
