/*
 * Serves the inbox and the officer status rows. The two reads shape service results into JSON, the
 * inbox from ready-made text and the statuses from rows. The one write changes a status row,
 * queues an event for after the commit and answers with the row the service returned. The inbox
 * route also runs refresh_stored_escalations before its handler.
 */
#include "app/db/row_json.hpp"
#include "app/events/realtime_events.hpp"
#include "app/http/route_context.hpp"
#include "app/routers/escalation_step.hpp"
#include "app/routers/routers.hpp"
#include "app/schemas/dashboard.hpp"
#include "app/schemas/officers.hpp"
#include "app/services/operations/inbox_answer.hpp"
#include "app/services/operations/officer_statuses.hpp"

namespace teskar::api::routers {
namespace {

using http::Access;
using http::Method;
using http::RouteContext;
using http::Transaction;

http::Answer inbox(RouteContext& ctx) {
    // inbox_answer_text already yields the body as text, so json_text takes it directly and no
    // Json tree is built as in the other two handlers.
    return http::Reply::json_text(
        operations::inbox_answer_text(operations::build_inbox(ctx.session, ctx.user(), ctx.now())));
}

http::Answer officer_statuses(RouteContext& ctx) {
    return db::rows_to_json(operations::list_officer_statuses(ctx.session));
}

http::Answer update_officer_status(RouteContext& ctx) {
    const schemas::Record& body = ctx.body();
    // The path names the officer being changed, while ctx.user() is the one making the change. The
    // route admits any user and this handler checks nothing itself, so both identities must reach
    // the service.
    const OfficerStatus row =
        operations::update_officer_status(ctx.session, ctx.user(), ctx.path("username"),
                                          {.status = body.text("status"),
                                           .site = body.text("site"),
                                           .post_assignment = body.text("post_assignment"),
                                           .note = body.text("note")});
    // The event takes its values from the returned row, not from the request, so listeners and the
    // caller are told the same status. Waiting for the commit keeps a rolled-back change from
    // being announced.
    ctx.broadcast_after_commit(events::officer_status(row.username, row.status));
    return db::row_to_json(row);
}

}  // namespace

// /api/v1/operations/inbox and paths under /api/v1/officers/status; documentation tag
// "operations".
void mount_operations_routes(http::RouteTable& routes) {
    // The bare API prefix is used because the paths span two branches, /operations and /officers.
    http::RouteFamily family(routes, kApiPrefix, "operations");
    family.add({
        {.method = Method::Get,
         .path = "/operations/inbox",
         .summary = "What needs attention now, scoped by role",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = inbox,
         .answer = &schemas::OperationsInboxOut,
         .before_handler = refresh_stored_escalations},
        {.method = Method::Get,
         .path = "/officers/status",
         .summary = "Every officer status row",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = officer_statuses,
         .answer = &schemas::OfficerStatusOut,
         .answer_is_list = true},
        {.method = Method::Patch,
         .path = "/officers/status/{username}",
         .summary = "Set an officer's status by hand",
         .access = Access::any_user(),
         .transaction = Transaction::Write,
         .handler = update_officer_status,
         .body = &schemas::OfficerStatusUpdate,
         .answer = &schemas::OfficerStatusOut,
         .refusals = {Refusal::NotFound, Refusal::Forbidden, Refusal::Conflict}},
    });
}

}  // namespace teskar::api::routers
