#include "app/db/row_json.hpp"
#include "app/http/route_context.hpp"
#include "app/routers/routers.hpp"
#include "app/schemas/dispatch.hpp"
#include "app/services/dispatch/dispatch_service.hpp"

namespace teskar::api::routers {
namespace {

using http::Access;
using http::Method;
using http::RouteContext;
using http::Transaction;

constexpr roles::RoleGroup kSettingsRoles = roles::kSettingsEditors;

http::Answer escalation_settings(RouteContext& ctx) {
    return db::row_to_json(dispatch::get_escalation_settings(ctx.session, ctx.now()));
}

http::Answer replace_escalation_settings(RouteContext& ctx) {
    const schemas::Record& body = ctx.body();
    const dispatch::EscalationSettingsChange change{
        body.boolean("enabled"), static_cast<int>(body.integer("watch_percent")),
        body.number("critical_multiplier"), body.value("thresholds")};
    return db::row_to_json(
        dispatch::update_escalation_settings(ctx.session, change, ctx.user().username, ctx.now()));
}

}  // namespace

// Paths under /api/v1/dispatch; documentation tag "dispatch".
void mount_dispatch_routes(http::RouteTable& routes) {
    http::RouteFamily dispatch(routes, std::string(kApiPrefix) + "/dispatch", "dispatch");
    dispatch.add({
        {.method = Method::Get, .path = "/escalations/settings",
         .summary = "Dispatch escalation settings", .access = Access::any_user(),
         .transaction = Transaction::Read, .handler = escalation_settings,
         .answer = &schemas::DispatchEscalationSettingsOut},
        {.method = Method::Put, .path = "/escalations/settings",
         .summary = "Replace the dispatch escalation settings",
         .access = Access::roles(kSettingsRoles), .transaction = Transaction::Write,
         .handler = replace_escalation_settings, .body = &schemas::DispatchEscalationSettingsUpdate,
         .answer = &schemas::DispatchEscalationSettingsOut},
    });
}

}  // namespace teskar::api::routers
