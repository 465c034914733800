#pragma once

#include <string>

#include "app/db/session.hpp"
#include "app/security/tokens.hpp"

namespace teskar::api {

// An access token for a user name (matched exactly) and password. Unknown, inactive
// and wrong-password sign-ins get one answer, Refusal::BadCredentials "Invalid username
// or password", and take as long as a real check. Reads the user, ends the session's
// transaction, then verifies the hash (slow: call it on the hashing threads). Writes
// nothing.
std::string sign_in(db::Session& session, const AccessTokens& tokens, const std::string& username,
                    const std::string& password);

}  // namespace teskar::api
