#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/datetime.hpp"

namespace teskar::api {

struct VerifiedToken;
class VerifiedTokens;

// The claims of an access token. `role` is the role at sign-in, for information only:
// every check reads the role of the user row.
struct TokenClaims {
    std::string sub;   // the user name; empty when the token has none
    std::string role;  // empty when the token has none
    std::int64_t exp = 0;
    std::int64_t iat = 0;
};

// Any reason a token is refused: malformed, bad signature, another algorithm, expired.
class InvalidToken : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Issues and checks the service's access tokens under one signing key.
class AccessTokens {
  public:
    // An empty key throws std::invalid_argument: no token is ever signed with "".
    AccessTokens(std::string signing_key, int lifetime_minutes);

    // A compact HS256 token (header alg "HS256", typ "JWT") with `sub`, `role`,
    // `iat` = `now` and `exp` = `now` + the lifetime, in whole seconds.
    std::string create(std::string_view username, std::string_view role, DateTime now) const;

    // The claims of a token whose header names HS256, whose signature verifies under
    // the key, and whose numeric `exp` lies after `now` (no leeway). Throws InvalidToken
    // otherwise, also for a `sub` or `role` that is not text and for an `exp` or `iat`
    // outside the range of whole seconds. An absent `sub` is allowed here (empty); the
    // user checks refuse it. A text that passed once is not checked again (the expiry is).
    TokenClaims decode(std::string_view token, DateTime now) const;

  private:
    VerifiedToken verify(const std::string& text) const;

    std::string key_;
    int lifetime_minutes_;
    std::shared_ptr<VerifiedTokens> verified_;
};

}  // namespace teskar::api
