/*
 * Reads an administrator's name, password and email from the environment and adds that user to the
 * database. The reading half throws BootstrapError on a missing or badly formed value, so a
 * request it returns has passed each check. The writing half looks for the name before and after
 * the slow password hashing, and answers with a line of text whether it added the user or found
 * one.
 */
#include "app/services/accounts/bootstrap_admin.hpp"

#include <cstdlib>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/user.hpp"
#include "app/schemas/email_syntax.hpp"
#include "app/security/passwords.hpp"
#include "app/security/roles.hpp"
#include "app/text.hpp"

namespace teskar::api {
namespace {

std::string required_variable(const char* name) {
    const char* raw = std::getenv(name);
    // An unset variable and one holding just blanks both end as an empty string and get the same
    // refusal.
    std::string value = raw ? trim(raw) : "";
    if (value.empty())
        throw BootstrapError(std::string("Required environment variable is missing: ") + name);
    return value;
}

// Only a bare address counts: no display name, angle brackets or comment.
bool is_bare_address(const std::string& email) {
    return email.find('@') != std::string::npos && !schemas::email_syntax_error(email);
}

}  // namespace

BootstrapRequest bootstrap_request_from_environment() {
    BootstrapRequest request;
    request.username = required_variable("TESKAR_BOOTSTRAP_ADMIN_USERNAME");
    // The password is trimmed before its length is counted: 13 characters and a trailing space do
    // not reach the minimum of 14.
    request.password = required_variable("TESKAR_BOOTSTRAP_ADMIN_PASSWORD");
    request.email = required_variable("TESKAR_BOOTSTRAP_ADMIN_EMAIL");
    const std::size_t name_length = utf8_length(request.username);
    if (name_length < 3 || name_length > 80)
        throw BootstrapError("Bootstrap administrator username must be 3-80 characters.");
    if (utf8_length(request.password) < 14)
        throw BootstrapError("Bootstrap administrator password must be at least 14 characters.");
    if (!is_bare_address(request.email))
        throw BootstrapError("Bootstrap administrator email is invalid.");
    return request;
}

std::string bootstrap_administrator(db::Engine& engine, const BootstrapRequest& request) {
    const auto exists = [&](db::Session& session) {
        return session.query<User>().where(db::eq(&User::username, request.username)).first();
    };
    const std::string exists_message =
        "Bootstrap administrator already exists: " + request.username;
    {
        // The braces end this read session before the hashing below starts.
        db::Session check(engine, db::TransactionMode::Read);
        if (exists(check)) return exists_message;
    }
    User user;
    user.username = request.username;
    user.email = request.email;
    user.role = std::string(roles::kSuperAdmin);
    // Hashed with no transaction open, then checked again in the write.
    user.password_hash = hash_password(request.password);
    db::Session session(engine);
    // A user of this name may have been added while the password was being hashed.
    if (exists(session)) return exists_message;
    user.active = true;
    user.must_reset_password = true;
    session.add(user);
    session.commit();
    return "Bootstrap administrator created: " + request.username;
}

}  // namespace teskar::api
