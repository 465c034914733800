/*
 * Lists, shows and raises SOS emergencies and moves them through acknowledge, resolve and cancel.
 * A writing handler first lets the sos service change the row, then calls publish to queue the
 * socket event and, except for cancel, a push, and finally answers with the row as JSON. The order
 * matters: the event and the push are built from the row the service returned. sos_routes hands
 * the specs to its caller and mounts nothing itself.
 */
#include "app/schemas/sos.hpp"

#include <optional>
#include <string>
#include <vector>

#include "app/db/row_json.hpp"
#include "app/events/realtime_events.hpp"
#include "app/http/route_context.hpp"
#include "app/routers/sos_routes.hpp"
#include "app/schemas/answer_rows.hpp"
#include "app/services/push/push.hpp"
#include "app/services/sos/emergencies.hpp"

namespace teskar::api::routers {
namespace {

using http::Access;
using http::Method;
using http::RouteContext;
using http::Transaction;

// Required for acknowledge and resolve only. The other routes admit any user, and showing or
// cancelling one emergency can still be refused as Forbidden.
constexpr roles::RoleGroup kCommandRoles = roles::kCommandRoles;

// After the commit: `event` to every socket; once the answer is sent, `push` to
// `recipients` on the emergency lane, which no mail or other push holds up. The push's
// outcome changes nothing of the answer.
void publish(RouteContext& ctx, Json event, std::vector<std::string> recipients = {},
             std::optional<PushMessage> push = std::nullopt) {
    // Queued with or without a push; for cancel, which passes none, this is all that publish does.
    ctx.broadcast_after_commit(std::move(event));
    // The recipients and the push are moved into the lambda because publish has returned by the
    // time it runs. ctx is held by reference, so the request context has to live until this work
    // is done.
    if (push)
        ctx.after_answer(http::DeliveryLane::Emergency,
                         [&ctx, recipients = std::move(recipients), push = std::move(*push)] {
                             ctx.app.push.send_user_push(ctx.session, recipients, push);
                         });
}

// The position is read as optional numbers, so an alert without one keeps it unset instead of
// becoming latitude 0, longitude 0, which is a real place.
sos::EmergencyAlert alert_of(const schemas::Record& body) {
    return {.latitude = body.optional_number("latitude"),
            .longitude = body.optional_number("longitude"),
            .accuracy_meters = body.optional_number("accuracy_meters"),
            .note = body.text("note")};
}

http::Answer active_emergencies(RouteContext& ctx) {
    return schemas::answer_rows(sos::active_emergency_rows(ctx.session, ctx.user()));
}

// The service gets both the user and the id, so it decides whether this user may see the
// emergency; the route lists NotFound and Forbidden as the possible refusals.
http::Answer emergency(RouteContext& ctx) {
    return db::row_to_json(sos::visible_emergency(ctx.session, ctx.user(), ctx.path("sos_id")));
}

// Raising may give back an emergency that this call did not create. The caller still gets that
// row, under the route's status 201.
http::Answer raise(RouteContext& ctx) {
    const sos::RaisedEmergency raised =
        sos::raise_emergency(ctx.session, ctx.user(), alert_of(ctx.body()), ctx.now());
    // Only a newly created emergency is announced, so a repeated request does not alert the
    // command users again.
    if (raised.created)
        publish(ctx, events::sos_activated(sos::activation_of(raised.emergency)),
                sos::command_usernames(ctx.session), sos::raised_push(raised.emergency));
    return db::row_to_json(raised.emergency);
}

// Shared by the three handlers below, which differ in the action and in what they publish. It must
// run before publish: if it throws, the caller never gets as far as announcing a change that was
// not made.
EmergencyEvent change(RouteContext& ctx, sos::EmergencyAction action) {
    return sos::change_emergency(ctx.session, action, ctx.user(), ctx.path("sos_id"),
                                 ctx.body().text("note"), ctx.now());
}

// The push goes to the user named on the emergency, not to the command users, and its text is
// given the name of whoever acknowledged.
http::Answer acknowledge(RouteContext& ctx) {
    const EmergencyEvent emergency = change(ctx, sos::EmergencyAction::Acknowledge);
    publish(ctx, events::sos_acknowledged(emergency.sos_id), {emergency.username},
            sos::acknowledged_push(emergency, ctx.user().username));
    return db::row_to_json(emergency);
}

// Follows the same path as acknowledge, with its own event and push.
http::Answer resolve(RouteContext& ctx) {
    const EmergencyEvent emergency = change(ctx, sos::EmergencyAction::Resolve);
    publish(ctx, events::sos_resolved(emergency.sos_id), {emergency.username},
            sos::resolved_push(emergency, ctx.user().username));
    return db::row_to_json(emergency);
}

// Cancelling sends the socket event but no push. The route is open to any user, so whether this
// one may cancel is settled inside change_emergency.
http::Answer cancel(RouteContext& ctx) {
    const EmergencyEvent emergency = change(ctx, sos::EmergencyAction::Cancel);
    publish(ctx, events::sos_cancelled(emergency.sos_id));
    return db::row_to_json(emergency);
}

}  // namespace

// The paths are relative to wherever the caller mounts them. "/sos/active" stands before
// "/sos/{sos_id}", whose pattern the word "active" would fit too; keep that order. Only the
// raising route sets uses_space_reserve.
std::vector<http::RouteSpec> sos_routes() {
    return {{.method = Method::Get,
             .path = "/sos/active",
             .summary = "Open emergencies",
             .access = Access::any_user(),
             .transaction = Transaction::Read,
             .handler = active_emergencies,
             .answer = &schemas::EmergencyOut,
             .answer_is_list = true,
             .answer_rows = schemas::rows_of<EmergencyEvent>()},
            {.method = Method::Get,
             .path = "/sos/{sos_id}",
             .summary = "An emergency",
             .access = Access::any_user(),
             .transaction = Transaction::Read,
             .handler = emergency,
             .answer = &schemas::EmergencyOut,
             .refusals = {Refusal::NotFound, Refusal::Forbidden}},
            {.method = Method::Post,
             .path = "/sos",
             .summary = "Raise an SOS emergency",
             .access = Access::any_user(),
             .transaction = Transaction::Write,
             .handler = raise,
             .body = &schemas::EmergencyCreate,
             .answer = &schemas::EmergencyOut,
             .status = 201,
             .uses_space_reserve = true},
            {.method = Method::Post,
             .path = "/sos/{sos_id}/acknowledge",
             .summary = "Acknowledge an emergency",
             .access = Access::roles(kCommandRoles),
             .transaction = Transaction::Write,
             .handler = acknowledge,
             .body = &schemas::EmergencyAction,
             .answer = &schemas::EmergencyOut,
             .refusals = {Refusal::NotFound, Refusal::Conflict}},
            {.method = Method::Post,
             .path = "/sos/{sos_id}/resolve",
             .summary = "Resolve an emergency",
             .access = Access::roles(kCommandRoles),
             .transaction = Transaction::Write,
             .handler = resolve,
             .body = &schemas::EmergencyAction,
             .answer = &schemas::EmergencyOut,
             .refusals = {Refusal::NotFound, Refusal::Conflict}},
            {.method = Method::Post,
             .path = "/sos/{sos_id}/cancel",
             .summary = "Cancel an emergency (the raiser or command)",
             .access = Access::any_user(),
             .transaction = Transaction::Write,
             .handler = cancel,
             .body = &schemas::EmergencyAction,
             .answer = &schemas::EmergencyOut,
             .refusals = {Refusal::NotFound, Refusal::Forbidden, Refusal::Conflict}}};
}

}  // namespace teskar::api::routers
