#include "app/routers/escalation_step.hpp"

#include "app/services/dispatch/escalation_schedule.hpp"

namespace teskar::api::routers {

void refresh_stored_escalations(http::RouteContext& ctx) {
    ctx.app.escalations.refresh(ctx.session, ctx.now());
}

}  // namespace teskar::api::routers
