/*
 * Signs users in and tells them who they are. The two sign-in routes share one handler and differ
 * in how the body arrives, as JSON or as a form; both answer with a bearer token. The third route
 * answers from the user the request has already been authenticated as.
 */
#include "app/schemas/auth.hpp"

#include "app/http/route_context.hpp"
#include "app/routers/routers.hpp"
#include "app/schemas/answer_rows.hpp"
#include "app/schemas/users.hpp"
#include "app/services/accounts/sign_in.hpp"

namespace teskar::api::routers {
namespace {

using http::Access;
using http::Method;
using http::RouteContext;
using http::Transaction;

http::Answer sign_in_with(RouteContext& ctx) {
    // LoginRequest and PasswordGrantForm both supply username and password under these names, so
    // the handler need not know which kind of body came in. A failed sign-in leaves through the
    // BadCredentials refusal and never reaches the answer.
    return Json{{"access_token", sign_in(ctx.session, ctx.app.tokens, ctx.body().text("username"),
                                         ctx.body().text("password"))},
                {"token_type", "bearer"}};
}

// Needs no query of its own: the context already holds the user's row.
http::Answer me(RouteContext& ctx) { return schemas::answer_row(ctx.user()); }

}  // namespace

// Sign-ins verify a password hash: they run on the bounded hashing threads, and a
// request that would wait too long for one is told to retry.
void mount_auth_routes(http::RouteTable& routes) {
    http::RouteFamily auth(routes, std::string(kApiPrefix) + "/auth", "authentication");
    // The sign-ins declare Transaction::None, so that the route does not hold a transaction open
    // around the slow hash check.
    auth.add({
        {.method = Method::Post,
         .path = "/login",
         .summary = "Sign in with a JSON body",
         .access = Access::public_route(),
         .transaction = Transaction::None,
         .handler = sign_in_with,
         .body = &schemas::LoginRequest,
         .answer = &schemas::TokenResponse,
         .execution = http::Execution::Hashing,
         .refusals = {Refusal::BadCredentials}},
        {.method = Method::Post,
         .path = "/token",
         .summary = "Sign in with the password grant form",
         .access = Access::public_route(),
         .transaction = Transaction::None,
         .handler = sign_in_with,
         .body = &schemas::PasswordGrantForm,
         .body_kind = http::BodyKind::Form,
         .answer = &schemas::TokenResponse,
         .execution = http::Execution::Hashing,
         .refusals = {Refusal::BadCredentials}},
        {.method = Method::Get,
         .path = "/me",
         .summary = "The signed-in user",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = me,
         .answer = &schemas::UserOut,
         .answer_rows = schemas::rows_of<User>(),
         .execution = http::Execution::EventLoopRead},
    });
}

}  // namespace teskar::api::routers
