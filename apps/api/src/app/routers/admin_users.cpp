#include <algorithm>
#include <string>
#include <vector>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/http/http_error.hpp"
#include "app/http/parameters.hpp"
#include "app/models/user.hpp"
#include "app/realtime/manager.hpp"
#include "app/routers/admin_routes.hpp"
#include "app/schemas/row_writer.hpp"
#include "app/schemas/users.hpp"
#include "app/schemas/validation.hpp"
#include "app/security/current_user.hpp"
#include "app/security/passwords.hpp"
#include "app/services/audit.hpp"
#include "app/services/field_records.hpp"
#include "app/services/preferences.hpp"
#include "app/text.hpp"

namespace teskar::api::routers {
namespace {

constexpr roles::RoleGroup ADMIN_ROLES = roles::kUserAdministrators;
constexpr roles::RoleGroup USER_LIST_ROLES = roles::kCommandRoles;

// New field users start their officer status here.
constexpr const char* kNewOfficerStatus = "Off Duty";

http::HttpError duplicate_user() { return {409, "Username already exists"}; }

void require_valid_role(const std::string& role) {
    if (roles::in_group(role, roles::kAllRoles)) return;
    std::vector<std::string> names(roles::kAllRoles.begin(), roles::kAllRoles.end());
    std::sort(names.begin(), names.end());
    std::string message = "Role must be one of: ";
    for (std::size_t i = 0; i < names.size(); ++i) message += (i ? ", " : "") + names[i];
    throw http::HttpError(422, message);
}

User read_user(db::Session& session, const http::Request& request) {
    auto user = session.query<User>()
                    .where(db::eq(&User::username, request.path_param("username")))
                    .first();
    if (!user) throw http::HttpError(404, "User not found");
    return *user;
}

// An Argon2id hash takes a noticeable fraction of a second: computed with no database
// lock held.
std::string hash_outside_transaction(db::Session& session, const std::string& password) {
    session.rollback();
    return hash_password(password);
}

// The account, its preference and field rows and the audit event, in one commit.
void store_new_user(db::Session& session, User& user, const User& actor) {
    session.add(user);
    ensure_preferences(session, user.username);
    ensure_field_records(session, user.username, user.role, kNewOfficerStatus);
    audit(session, {std::string(audit_entity::kUser), user.username, actor.username,
                    std::string(audit_action::kUserCreated), "", "", user.role});
    session.commit();
}

}  // namespace

void mount_user_routes(http::RouteGroup& admin) {
    admin.get("/users", {"List user accounts", nullptr, &schemas::UserOut, true},
              [](http::Request& request) {
                  db::Session session;
                  require_user(request, session, USER_LIST_ROLES);
                  auto query = session.query<User>();
                  if (!http::boolean_query(request, "include_inactive", false))
                      query.where(db::eq(&User::active, true));
                  return http::Reply::json(schemas::write_rows(
                      schemas::UserOut, query.order_by(&User::username).all()));
              });

    admin.post("/users", {"Create a user account", &schemas::UserCreate, &schemas::UserOut, false, 201},
               [](http::Request& request) {
                   db::Session session;
                   const User actor = require_user(request, session, ADMIN_ROLES);
                   const auto body = schemas::validate(schemas::UserCreate, request.body());
                   User user;
                   user.username = body.text("username");
                   if (session.query<User>().where(db::eq(&User::username, user.username)).first())
                       throw duplicate_user();
                   user.role = body.text("role");
                   require_valid_role(user.role);
                   user.email = trim(body.text("email"));
                   user.active = body.boolean("active");
                   user.must_reset_password = body.boolean("must_reset_password");
                   user.receive_eos_email = body.boolean("receive_eos_email");
                   user.password_hash = hash_outside_transaction(session, body.text("password"));
                   try {
                       store_new_user(session, user, actor);
                   } catch (const db::IntegrityError&) {
                       // The unique index: the name was taken while the password was hashed.
                       throw duplicate_user();
                   }
                   return http::Reply::json(schemas::write_row(schemas::UserOut, user), 201);
               });

    admin.patch(
        "/users/{username}", {"Change a user account", &schemas::UserUpdate, &schemas::UserOut},
        [](http::Request& request) {
            db::Session session;
            const User actor = require_user(request, session, ADMIN_ROLES);
            const auto body = schemas::validate(schemas::UserUpdate, request.body());
            User user = read_user(session, request);
            if (body.has("role")) require_valid_role(body.text("role"));
            if (user.username == actor.username && body.has("active") && !body.boolean("active"))
                throw http::HttpError(409, "You cannot deactivate your own active session");
            const bool was_active = user.active;
            auto change = [&](const char* field, auto& stored, const auto& next, auto text) {
                if (stored == next) return;
                audit(session, {std::string(audit_entity::kUser), user.username, actor.username,
                                std::string(audit_action::kUserUpdated), field, text(stored),
                                text(next)});
                stored = next;
            };
            const auto as_is = [](const std::string& value) { return value; };
            if (body.has("email")) change("email", user.email, trim(body.text("email")), as_is);
            if (body.has("role")) change("role", user.role, body.text("role"), as_is);
            for (const auto& [field, member] :
                 {std::pair{"active", &User::active},
                  std::pair{"must_reset_password", &User::must_reset_password},
                  std::pair{"receive_eos_email", &User::receive_eos_email}})
                if (body.has(field)) change(field, user.*member, body.boolean(field), flag_text);
            session.update_columns(user, &User::email, &User::role, &User::active,
                                   &User::must_reset_password, &User::receive_eos_email);
            ensure_field_records(session, user.username, user.role, kNewOfficerStatus);
            session.commit();
            if (was_active && !user.active)
                realtime::manager().close_user(user.username, realtime::kUnauthorizedCloseCode);
            return http::Reply::json(schemas::write_row(schemas::UserOut, user));
        });

    admin.post("/users/{username}/reset-password",
               {"Assign a temporary password", &schemas::PasswordResetRequest, &schemas::UserOut},
               [](http::Request& request) {
                   db::Session session;
                   const User actor = require_user(request, session, ADMIN_ROLES);
                   const auto body =
                       schemas::validate(schemas::PasswordResetRequest, request.body());
                   read_user(session, request);
                   const std::string hash = hash_outside_transaction(session, body.text("password"));
                   User user = read_user(session, request);
                   user.password_hash = hash;
                   user.must_reset_password = body.boolean("require_change");
                   session.update_columns(user, &User::password_hash, &User::must_reset_password);
                   audit(session, {std::string(audit_entity::kUser), user.username, actor.username,
                                   std::string(audit_action::kPasswordReset), "", "", "",
                                   "Temporary password assigned by administrator"});
                   session.commit();
                   return http::Reply::json(schemas::write_row(schemas::UserOut, user));
               });
}

}  // namespace teskar::api::routers
