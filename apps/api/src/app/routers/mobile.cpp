#include "app/schemas/mobile.hpp"

#include <optional>
#include <string>
#include <vector>

#include "app/db/row_json.hpp"
#include "app/http/route_context.hpp"
#include "app/realtime/events.hpp"
#include "app/routers/routers.hpp"
#include "app/schemas/answer_rows.hpp"
#include "app/services/mobile/emergencies.hpp"
#include "app/services/mobile/push_devices.hpp"
#include "app/services/push/push.hpp"

namespace teskar::api::routers {
namespace {

using http::Access;
using http::Method;
using http::RouteContext;
using http::Transaction;

constexpr roles::RoleGroup kCommandRoles = roles::kCommandRoles;

constexpr std::size_t kMinTokenLength = 20;
constexpr std::size_t kMaxTokenLength = 255;

// After the commit: `event` to every socket; once the answer is sent, `push` to
// `recipients` on the emergency lane, which no mail or other push holds up. The push's
// outcome changes nothing of the answer.
void publish(RouteContext& ctx, Json event, std::vector<std::string> recipients = {},
             std::optional<PushMessage> push = std::nullopt) {
    ctx.broadcast_after_commit(std::move(event));
    if (push)
        ctx.after_answer(http::DeliveryLane::Emergency,
                         [&ctx, recipients = std::move(recipients), push = std::move(*push)] {
                             ctx.app.push.send_user_push(ctx.session, recipients, push);
                         });
}

http::Answer register_device(RouteContext& ctx) {
    return db::row_to_json(mobile::register_device(ctx.session, ctx.user().username, ctx.body()));
}

http::Answer my_devices(RouteContext& ctx) {
    return schemas::answer_rows(mobile::own_devices(ctx.session, ctx.user().username));
}

http::Answer deactivate_device(RouteContext& ctx) {
    mobile::deactivate_device(ctx.session, ctx.user().username, *ctx.query().text("token"));
    return Json(nullptr);
}

http::Answer test_push(RouteContext& ctx) {
    return ctx.app.push.send_test_push(ctx.session, ctx.user().username);
}

http::Answer active_emergencies(RouteContext& ctx) {
    return schemas::answer_rows(mobile::active_emergency_rows(ctx.session, ctx.user()));
}

http::Answer emergency(RouteContext& ctx) {
    return db::row_to_json(mobile::visible_emergency(ctx.session, ctx.user(), ctx.path("sos_id")));
}

http::Answer raise(RouteContext& ctx) {
    const mobile::RaisedEmergency raised =
        mobile::raise_emergency(ctx.session, ctx.user(), ctx.body(), ctx.now());
    if (raised.created)
        publish(ctx, mobile::activation_event(raised.emergency),
                mobile::command_usernames(ctx.session), mobile::raised_push(raised.emergency));
    return db::row_to_json(raised.emergency);
}

EmergencyEvent change(RouteContext& ctx, mobile::EmergencyAction action) {
    return mobile::change_emergency(ctx.session, action, ctx.user(), ctx.path("sos_id"), ctx.body(),
                                    ctx.now());
}

http::Answer acknowledge(RouteContext& ctx) {
    const EmergencyEvent emergency = change(ctx, mobile::EmergencyAction::Acknowledge);
    publish(ctx, realtime::events::sos_acknowledged(emergency.sos_id), {emergency.username},
            mobile::acknowledged_push(emergency, ctx.user().username));
    return db::row_to_json(emergency);
}

http::Answer resolve(RouteContext& ctx) {
    const EmergencyEvent emergency = change(ctx, mobile::EmergencyAction::Resolve);
    publish(ctx, realtime::events::sos_resolved(emergency.sos_id), {emergency.username},
            mobile::resolved_push(emergency, ctx.user().username));
    return db::row_to_json(emergency);
}

http::Answer cancel(RouteContext& ctx) {
    const EmergencyEvent emergency = change(ctx, mobile::EmergencyAction::Cancel);
    publish(ctx, realtime::events::sos_cancelled(emergency.sos_id));
    return db::row_to_json(emergency);
}

}  // namespace

// Paths under /api/v1/mobile; documentation tag "mobile".
void mount_mobile_routes(http::RouteTable& routes) {
    http::RouteFamily family(routes, std::string(kApiPrefix) + "/mobile", "mobile");
    family.add({
        {.method = Method::Post,
         .path = "/devices/register",
         .summary = "Register this device for pushes",
         .access = Access::any_user(),
         .transaction = Transaction::Write,
         .handler = register_device,
         .body = &schemas::PushDeviceCreate,
         .answer = &schemas::PushDeviceOut,
         .refusals = {Refusal::Invalid}},
        {.method = Method::Get,
         .path = "/devices/me",
         .summary = "My push devices",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = my_devices,
         .answer = &schemas::PushDeviceOut,
         .answer_is_list = true,
         .answer_rows = schemas::rows_of<PushDevice>()},
        {.method = Method::Delete,
         .path = "/devices/current",
         .summary = "Stop pushes to this device",
         .access = Access::any_user(),
         .transaction = Transaction::Write,
         .handler = deactivate_device,
         .query = {http::required_text_param("token", kMinTokenLength, kMaxTokenLength)},
         .status = 204},
        {.method = Method::Post,
         .path = "/devices/test",
         .summary = "Send a test push to my devices",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = test_push,
         .execution = http::Execution::PushDelivery},
        {.method = Method::Get,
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
         .refusals = {Refusal::NotFound, Refusal::Forbidden, Refusal::Conflict}},
    });
}

}  // namespace teskar::api::routers
