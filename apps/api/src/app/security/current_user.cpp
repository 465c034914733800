#include "app/security/current_user.hpp"

#include "app/db/query.hpp"
#include "app/errors.hpp"
#include "app/text.hpp"

namespace teskar::api {
namespace {

[[noreturn]] void refuse(const char* detail) {
    throw DomainError(Refusal::Unauthenticated, detail);
}

// The text after "Bearer " (scheme compared without case), or nothing for another scheme.
std::optional<std::string> bearer_token(const std::optional<std::string>& authorization) {
    if (!authorization || authorization->empty()) return std::nullopt;
    const auto space = authorization->find(' ');
    if (to_lower(authorization->substr(0, space)) != "bearer") return std::nullopt;
    return space == std::string::npos ? std::string() : authorization->substr(space + 1);
}

}  // namespace

std::optional<TokenUser> token_user(db::Session& session, const AccessTokens& tokens,
                                    std::string_view token, DateTime now) {
    TokenClaims claims;
    try {
        claims = tokens.decode(token, now);
    } catch (const InvalidToken&) {
        return std::nullopt;
    }
    if (claims.sub.empty()) return std::nullopt;
    std::optional<User> user =
        session.query<User>().where(db::eq(&User::username, claims.sub)).first();
    if (!user || !user->active) return std::nullopt;
    return TokenUser{std::move(*user), std::move(claims)};
}

User authenticate(const std::optional<std::string>& authorization, db::Session& session,
                  const AccessTokens& tokens, DateTime now) {
    const auto token = bearer_token(authorization);
    if (!token) refuse("Not authenticated");
    std::optional<TokenUser> found = token_user(session, tokens, *token, now);
    if (!found) refuse("Could not validate credentials");
    return std::move(found->user);
}

void require_role(const User& user, roles::RoleGroup allowed) {
    if (!roles::in_group(user.role, allowed)) throw forbidden("Insufficient role");
}

}  // namespace teskar::api
