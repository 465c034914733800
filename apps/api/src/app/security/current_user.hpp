#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/db/session.hpp"
#include "app/models/user.hpp"
#include "app/security/roles.hpp"
#include "app/security/tokens.hpp"

namespace teskar::api {

// A valid access token's claims and the active user its `sub` names.
struct TokenUser {
    User user;
    TokenClaims claims;
};

// The token's user, read in `session`; nothing when the token is refused at `now`, has
// no `sub`, or names no active user. The WebSocket route checks its token with this.
std::optional<TokenUser> token_user(db::Session& session, const AccessTokens& tokens,
                                    std::string_view token, DateTime now);

// The signed-in user for an Authorization header value. Refusals (Refusal::
// Unauthenticated, answered with the bearer challenge): no header or no "Bearer"
// scheme: "Not authenticated"; any token or user failure: "Could not validate
// credentials".
User authenticate(const std::optional<std::string>& authorization, db::Session& session,
                  const AccessTokens& tokens, DateTime now);

// The checks of authenticate that need no database, with its refusals: a header with a
// bearer token that decodes at `now` and names someone. Whether that user exists and is
// active is left to authenticate.
void check_bearer_token(const std::optional<std::string>& authorization, const AccessTokens& tokens,
                        DateTime now);

// Refusal::Forbidden "Insufficient role" unless the user row's role is in `allowed`.
void require_role(const User& user, roles::RoleGroup allowed);

}  // namespace teskar::api
