#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/db/session.hpp"
#include "app/http/request.hpp"
#include "app/models/user.hpp"
#include "app/security/roles.hpp"
#include "app/security/tokens.hpp"

namespace teskar::api {

// A valid access token's claims and the active user its `sub` names.
struct TokenUser {
    User user;
    TokenClaims claims;
};

// The token's user, read in `session`; nothing when the token is refused, has no `sub`,
// or names no active user. The WebSocket route checks its token with this.
std::optional<TokenUser> token_user(db::Session& session, std::string_view token);

// The signed-in user for an Authorization header value. Refusals, each with
// WWW-Authenticate "Bearer": no header or no "Bearer" scheme: 401 "Not authenticated";
// any token or user failure: 401 "Could not validate credentials".
User authenticate(const std::optional<std::string>& authorization, db::Session& session);

// 403 "Insufficient role" unless the user row's role is in `allowed`.
void require_role(const User& user, roles::RoleGroup allowed);

// The request's signed-in user, e.g. `User user = require_user(request, session);`
User require_user(const http::Request& request, db::Session& session);
// The same, then the role check: `require_user(request, session, roles::kCommandRoles)`.
User require_user(const http::Request& request, db::Session& session, roles::RoleGroup allowed);

}  // namespace teskar::api
