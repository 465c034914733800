#include "app/security/current_user.hpp"

#include "app/db/condition.hpp"
#include "app/http/http_error.hpp"
#include "app/security/tokens.hpp"
#include "app/text.hpp"

namespace teskar::api {
namespace {

[[noreturn]] void refuse(const char* detail) {
    throw http::HttpError(401, detail, {{"WWW-Authenticate", "Bearer"}});
}

// The text after "Bearer " (scheme compared without case), or nothing for another scheme.
std::optional<std::string> bearer_token(const std::optional<std::string>& authorization) {
    if (!authorization || authorization->empty()) return std::nullopt;
    const auto space = authorization->find(' ');
    if (to_lower(authorization->substr(0, space)) != "bearer") return std::nullopt;
    return space == std::string::npos ? std::string() : authorization->substr(space + 1);
}

}  // namespace

std::optional<TokenUser> token_user(db::Session& session, std::string_view token) {
    TokenClaims claims;
    try {
        claims = decode_access_token(token);
    } catch (const InvalidToken&) {
        return std::nullopt;
    }
    if (claims.sub.empty()) return std::nullopt;
    std::optional<User> user =
        session.query<User>().where(db::eq(&User::username, claims.sub)).first();
    if (!user || !user->active) return std::nullopt;
    return TokenUser{std::move(*user), std::move(claims)};
}

User authenticate(const std::optional<std::string>& authorization, db::Session& session) {
    const auto token = bearer_token(authorization);
    if (!token) refuse("Not authenticated");
    std::optional<TokenUser> found = token_user(session, *token);
    if (!found) refuse("Could not validate credentials");
    return std::move(found->user);
}

void require_role(const User& user, roles::RoleGroup allowed) {
    if (!roles::in_group(user.role, allowed)) throw http::HttpError(403, "Insufficient role");
}

User require_user(const http::Request& request, db::Session& session) {
    return authenticate(request.header("Authorization"), session);
}

User require_user(const http::Request& request, db::Session& session, roles::RoleGroup allowed) {
    User user = require_user(request, session);
    require_role(user, allowed);
    return user;
}

}  // namespace teskar::api
