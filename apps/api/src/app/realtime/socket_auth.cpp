#include "app/realtime/socket_auth.hpp"

#include "app/db/condition.hpp"
#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/user.hpp"
#include "app/security/tokens.hpp"

namespace teskar::api::realtime {

std::optional<SocketUser> authenticate_socket_token(const std::string& token) {
    TokenClaims claims;
    try {
        claims = decode_access_token(token);
    } catch (const InvalidToken&) {
        return std::nullopt;
    }
    if (claims.sub.empty()) return std::nullopt;
    std::optional<User> user;
    {
        db::Session session;
        user = session.query<User>().where(db::eq(&User::username, claims.sub)).first();
    }
    if (!user || !user->active) return std::nullopt;
    return SocketUser{claims.sub, DateTime{.micros = claims.exp * 1'000'000}};
}

}  // namespace teskar::api::realtime
