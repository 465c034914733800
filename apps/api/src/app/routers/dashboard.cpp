/*
 * Serves the counters of the dashboard as a single read route: the dashboard service computes them
 * for the signed-in user and the request's time, and the handler turns them into JSON.
 */
#include "app/schemas/dashboard.hpp"

#include "app/http/route_context.hpp"
#include "app/routers/escalation_step.hpp"
#include "app/routers/routers.hpp"
#include "app/services/dashboard/dashboard_summary.hpp"

namespace teskar::api::routers {
namespace {

using http::Access;
using http::Method;
using http::RouteContext;
using http::Transaction;

http::Answer summary(RouteContext& ctx) {
    return dashboard::dashboard_json(
        dashboard::dashboard_summary(ctx.session, ctx.user(), ctx.now()));
}

}  // namespace

// Paths under /api/v1/dashboard; documentation tag "dashboard".
void mount_dashboard_routes(http::RouteTable& table) {
    http::RouteFamily family(table, std::string(kApiPrefix) + "/dashboard", "dashboard");
    // refresh_stored_escalations runs ahead of the handler, so that the counters rest on
    // escalation levels brought up to date and not on those last stored.
    family.add({.method = Method::Get,
                .path = "/summary",
                .summary = "Counters of the whole operation",
                .access = Access::any_user(),
                .transaction = Transaction::Read,
                .handler = summary,
                .answer = &schemas::DashboardSummary,
                .before_handler = refresh_stored_escalations});
}

}  // namespace teskar::api::routers
