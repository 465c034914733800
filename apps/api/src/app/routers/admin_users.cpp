/*
 * Serves the user accounts: list, create, change and password reset. Create and reset work in
 * three steps, the checks, the slow hash outside a transaction, then the write; their routes
 * therefore declare Transaction::None, and the hash helper asks for write mode for the last step.
 * A change needs no hash and runs in one write transaction. When it deactivates the user, that
 * user's open sockets are closed after the commit.
 */
#include "app/bounded_pool.hpp"
#include "app/db/row_json.hpp"
#include "app/http/route_context.hpp"
#include "app/realtime/manager.hpp"
#include "app/routers/admin_routes.hpp"
#include "app/schemas/answer_rows.hpp"
#include "app/schemas/users.hpp"
#include "app/security/passwords.hpp"
#include "app/services/admin/users.hpp"

namespace teskar::api::routers {
namespace {

using http::Access;
using http::Method;
using http::RouteContext;
using http::Transaction;

constexpr roles::RoleGroup kAdminRoles = roles::kUserAdministrators;
constexpr roles::RoleGroup kUserListRoles = roles::kCommandRoles;

// An Argon2id hash takes a noticeable fraction of a second: computed on the hashing
// threads with no transaction open, between the checks and the write.
std::string hash_between_transactions(RouteContext& ctx, const std::string& password) {
    // The lambda's result is handed back as the return value; the mode named here is for the work
    // that follows the hash.
    return ctx.between_transactions(db::TransactionMode::Write, [&] {
        std::string hash;
        // hash is filled through a reference and read on the next line, so this relies on run
        // coming back only when the task has finished.
        ctx.app.hashing.run([&] { hash = hash_password(password); });
        return hash;
    });
}

// Leaves the password out: create hashes it separately and puts only the hash into the User.
NewUser new_user_of(const schemas::Record& body) {
    return {.username = body.text("username"),
            .email = body.text("email"),
            .role = body.text("role"),
            .active = body.boolean("active"),
            .must_reset_password = body.boolean("must_reset_password"),
            .receive_eos_email = body.boolean("receive_eos_email")};
}

// Neither username nor password is among the fields: this edit cannot rename an account, and a new
// password goes through reset.
UserEdit user_edit_of(const schemas::Record& body) {
    return {.email = body.optional_text("email"),
            .role = body.optional_text("role"),
            .active = body.optional_boolean("active"),
            .must_reset_password = body.optional_boolean("must_reset_password"),
            .receive_eos_email = body.optional_boolean("receive_eos_email")};
}

http::Answer list(RouteContext& ctx) {
    return schemas::answer_rows(list_users(ctx.session, ctx.query().boolean("include_inactive")));
}

http::Answer create(RouteContext& ctx) {
    // Comes before the hash, so that a refused account does not cost one.
    User user = new_user(ctx.session, new_user_of(ctx.body()), ctx.user());
    user.password_hash = hash_between_transactions(ctx, ctx.body().text("password"));
    // Must follow the hash: until the line above, the user carries no hash of the requested
    // password.
    store_new_user(ctx.session, user, ctx.user());
    return db::row_to_json(user);
}

http::Answer update(RouteContext& ctx) {
    const UserUpdateResult result =
        update_user(ctx.session, ctx.path("username"), user_edit_of(ctx.body()), ctx.user());
    // Waiting for the commit keeps the sockets open when the change is rolled back. The callback
    // owns a copy of the user name, because result is gone by the time it runs.
    if (result.deactivated)
        ctx.after_commit([&realtime = ctx.app.realtime, username = result.user.username] {
            // Before the :: realtime still means the namespace, since C++ ignores variables in
            // that place; in front of the dot it is the captured hub.
            realtime.close_user(username, realtime::kUnauthorizedCloseCode);
        });
    return db::row_to_json(result.user);
}

http::Answer reset(RouteContext& ctx) {
    // Refuses a reset that is not allowed before a hash is spent on it. The write below gets the
    // user name again, not a row read before the hash, which could be out of date by then.
    check_password_reset(ctx.session, ctx.path("username"), ctx.user());
    const std::string hash = hash_between_transactions(ctx, ctx.body().text("password"));
    const User user = reset_password(ctx.session, ctx.path("username"), hash,
                                     ctx.body().boolean("require_change"), ctx.user());
    return db::row_to_json(user);
}

}  // namespace

// Listing is open to kUserListRoles, the writing routes to kAdminRoles. A change can be refused as
// a Conflict or as Invalid, which reset does not declare.
std::vector<http::RouteSpec> user_routes() {
    return {
        {.method = Method::Get,
         .path = "/users",
         .summary = "List user accounts",
         .access = Access::roles(kUserListRoles),
         .transaction = Transaction::Read,
         .handler = list,
         .query = {http::boolean_param("include_inactive", false)},
         .answer = &schemas::UserOut,
         .answer_is_list = true,
         .answer_rows = schemas::rows_of<User>(),
         .execution = http::Execution::EventLoopRead},
        {.method = Method::Post,
         .path = "/users",
         .summary = "Create a user account",
         .access = Access::roles(kAdminRoles),
         .transaction = Transaction::None,
         .handler = create,
         .body = &schemas::UserCreate,
         .answer = &schemas::UserOut,
         .status = 201,
         .refusals = {Refusal::Forbidden, Refusal::Conflict, Refusal::Invalid}},
        {.method = Method::Patch,
         .path = "/users/{username}",
         .summary = "Change a user account",
         .access = Access::roles(kAdminRoles),
         .transaction = Transaction::Write,
         .handler = update,
         .body = &schemas::UserUpdate,
         .answer = &schemas::UserOut,
         .refusals = {Refusal::NotFound, Refusal::Forbidden, Refusal::Conflict, Refusal::Invalid}},
        {.method = Method::Post,
         .path = "/users/{username}/reset-password",
         .summary = "Assign a temporary password",
         .access = Access::roles(kAdminRoles),
         .transaction = Transaction::None,
         .handler = reset,
         .body = &schemas::PasswordResetRequest,
         .answer = &schemas::UserOut,
         .refusals = {Refusal::NotFound, Refusal::Forbidden}},
    };
}

}  // namespace teskar::api::routers
