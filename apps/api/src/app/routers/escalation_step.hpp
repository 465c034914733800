#pragma once

#include "app/http/route_context.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"

namespace teskar::api::routers {

// The step of the reads that show stored escalation levels: stores the levels of now as
// "System timer" and commits at once, so that a later refusal (an unknown order) keeps
// them, unless nothing can have changed since the last time.
void refresh_stored_escalations(http::RouteContext& ctx);

// The same step run by a handler that computes live states at `now`, answering the
// escalation rules they are computed under, kept from the refresh's look when it
// saw the settings, read otherwise.
dispatch::EscalationRules refresh_escalations_for_states(http::RouteContext& ctx, DateTime now);

// That step, then `read`: the rules, and the rows `read` reads after the step. While
// nothing can have changed, the read runs beside the step's look (one round trip on
// PostgreSQL).
struct RulesAndRows {
    dispatch::EscalationRules rules;
    db::ResultSet rows;
};
RulesAndRows refresh_escalations_then_read(http::RouteContext& ctx, DateTime now,
                                           const db::SqlFragment& read);

}  // namespace teskar::api::routers
