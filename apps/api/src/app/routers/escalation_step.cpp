/*
 * Brings stored escalation levels up to date before a handler reads them. The combined read tries
 * the quick path first and falls back to the refresh, which in turn reads the rules itself when
 * the refresh returns none.
 */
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

RulesAndRows refresh_escalations_then_read(http::RouteContext& ctx, DateTime now,
                                           const db::SqlFragment& read) {
    // Rows that arrive without rules are dropped and read again below.
    if (auto current = ctx.app.escalations.read_if_current(ctx.session, now, read);
        current && current->rules)
        return {*current->rules, std::move(current->rows)};
    // Must precede the select, so that the rows show the levels just stored.
    const dispatch::EscalationRules rules = refresh_escalations_for_states(ctx, now);
    return {rules, ctx.session.select(read)};
}

}  // namespace teskar::api::routers
