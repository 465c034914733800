/*
 * Turns an Authorization header into an active user row, or refuses. authenticate takes the token
 * text from bearer_token, and token_user decodes it before querying, so a refused token costs no
 * user read. The row is read anew on each call, which means a deactivated account is refused even
 * while its token has yet to expire. check_bearer_token repeats the header and token steps without
 * a session; require_role works on a user already obtained.
 */
#include "app/security/current_user.hpp"

#include "app/db/query.hpp"
#include "app/db/sql_text.hpp"
#include "app/errors.hpp"
#include "app/text.hpp"

namespace teskar::api {
namespace {

// Being noreturn, it lets callers dereference their optional right after the check that calls it.
[[noreturn]] void refuse(const char* detail) {
    throw DomainError(Refusal::Unauthenticated, detail);
}

// The text after "Bearer " (scheme compared without case), or nothing for another scheme.
std::optional<std::string> bearer_token(const std::optional<std::string>& authorization) {
    if (!authorization || authorization->empty()) return std::nullopt;
    // Without a space the whole header is the scheme: "Bearer" alone yields an empty token, which
    // later fails as bad credentials, while "Basic abc" yields nothing and counts as not
    // authenticated.
    const auto space = authorization->find(' ');
    if (to_lower(authorization->substr(0, space)) != "bearer") return std::nullopt;
    return space == std::string::npos ? std::string() : authorization->substr(space + 1);
}

// The user read of every signed-in request, `:p1` the user name: written once per kind
// of database instead of being built anew for each request.
const std::string& user_by_name_sql(db::Dialect dialect) {
    static const auto written = [](db::Dialect kind) {
        db::SelectParts parts;
        // The empty string only serves to build the condition; its fragment is kept, and the real
        // name is bound at query time.
        parts.conditions.push_back(db::eq(&User::username, std::string()).fragment);
        parts.limit = 1;
        return db::numbered_placeholders(
            db::select_rows_sql(User::table().info(), kind, parts).text);
    };
    static const std::string sqlite = written(db::Dialect::Sqlite);
    static const std::string postgres = written(db::Dialect::Postgresql);
    return dialect == db::Dialect::Sqlite ? sqlite : postgres;
}

std::optional<User> user_by_name(db::Session& session, const std::string& username) {
    // Binds the name first and the row limit of 1 second.
    const db::ResultSet found = session.select(user_by_name_sql(session.dialect()),
                                               {db::Value{username}, db::Value{std::int64_t{1}}});
    if (found.rows.empty()) return std::nullopt;
    return db::Session::row_from_cells<User>(found.rows.front());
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
    std::optional<User> user = user_by_name(session, claims.sub);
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

void check_bearer_token(const std::optional<std::string>& authorization, const AccessTokens& tokens,
                        DateTime now) {
    const auto token = bearer_token(authorization);
    if (!token) refuse("Not authenticated");
    try {
        if (tokens.decode(*token, now).sub.empty()) refuse("Could not validate credentials");
    } catch (const InvalidToken&) {
        refuse("Could not validate credentials");
    }
}

void require_role(const User& user, roles::RoleGroup allowed) {
    // Goes by the role in the user row, not by the token's role claim, so a changed role counts
    // without a new token.
    if (!roles::in_group(user.role, allowed)) throw forbidden("Insufficient role");
}

}  // namespace teskar::api
