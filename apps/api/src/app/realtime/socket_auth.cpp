/*
 * Resolves a socket's token to its user in a read session opened for this one call and ended on
 * return.
 */
#include "app/realtime/socket_auth.hpp"

#include "app/db/session.hpp"
#include "app/security/current_user.hpp"

namespace teskar::api::realtime {

std::optional<SocketUser> authenticate_socket_token(const AppContext& app,
                                                    const std::string& token) {
    db::Session session(app.engine, db::TransactionMode::Read, app.clock);
    const auto found = token_user(session, app.tokens, token, app.clock.now());
    if (!found) return std::nullopt;
    // exp counts seconds, DateTime microseconds: 1,700,000,000 becomes 1,700,000,000,000,000.
    return SocketUser{found->user.username, DateTime{.micros = found->claims.exp * 1'000'000}};
}

}  // namespace teskar::api::realtime
