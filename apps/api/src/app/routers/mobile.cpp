/*
 * Binds the push device endpoints to the mobile and push services. The handlers pass on the
 * signed-in caller's username rather than one named in the request, so a client acts on its own
 * devices, and they turn the service results into JSON. mount_mobile_routes puts the handlers in
 * one table with their access, transaction and schemas, then adds the SOS routes to the same
 * family.
 */
#include "app/schemas/mobile.hpp"

#include "app/db/row_json.hpp"
#include "app/http/route_context.hpp"
#include "app/routers/routers.hpp"
#include "app/routers/sos_routes.hpp"
#include "app/schemas/answer_rows.hpp"
#include "app/services/mobile/push_devices.hpp"
#include "app/services/push/push.hpp"

namespace teskar::api::routers {
namespace {

using http::Access;
using http::Method;
using http::RouteContext;
using http::Transaction;

// These bounds apply to the token query parameter of the delete route; the registration body is
// described by schemas::PushDeviceCreate instead.
constexpr std::size_t kMinTokenLength = 20;
constexpr std::size_t kMaxTokenLength = 255;

mobile::DeviceRegistration registration_of(const schemas::Record& body) {
    // Designated initializers must follow the order in which DeviceRegistration declares its
    // fields, or this stops compiling.
    return {.expo_push_token = body.text("expo_push_token"),
            .platform = body.text("platform"),
            .device_name = body.text("device_name"),
            .app_version = body.text("app_version")};
}

http::Answer register_device(RouteContext& ctx) {
    return db::row_to_json(
        mobile::register_device(ctx.session, ctx.user().username, registration_of(ctx.body())));
}

http::Answer my_devices(RouteContext& ctx) {
    // The route declares rows_of<PushDevice>() for this answer, so the row type used here and that
    // declaration have to change together.
    return schemas::answer_rows(mobile::own_devices(ctx.session, ctx.user().username));
}

http::Answer deactivate_device(RouteContext& ctx) {
    // The dereference relies on the route declaring token with required_text_param. With an
    // optional parameter, a request without a token would dereference an empty optional, which is
    // undefined behaviour.
    mobile::deactivate_device(ctx.session, ctx.user().username, *ctx.query().text("token"));
    return Json(nullptr);
}

http::Answer test_push(RouteContext& ctx) {
    // The route is a POST but runs under a read transaction, and it names Execution::PushDelivery.
    return push_outcome_json(ctx.app.push.send_test_push(ctx.session, ctx.user().username));
}

}  // namespace

// Paths under /api/v1/mobile, the SOS routes last; documentation tag "mobile".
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
    });
    // Going through the same family gives the SOS paths the /mobile prefix and tag.
    family.add(sos_routes());
}

}  // namespace teskar::api::routers
