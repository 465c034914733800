#include "app/services/accounts/sign_in.hpp"

#include "app/db/query.hpp"
#include "app/errors.hpp"
#include "app/models/user.hpp"
#include "app/platform/secure_random.hpp"
#include "app/security/passwords.hpp"

namespace teskar::api {
namespace {

// Unknown names are checked against this, so answer times do not tell which names exist.
const std::string& dummy_hash() {
    static const std::string hash = hash_password(base64url_encode(secure_random_bytes(24)));
    return hash;
}

}  // namespace

std::string sign_in(db::Session& session, const AccessTokens& tokens, const std::string& username,
                    const std::string& password) {
    const auto user = session.query<User>().where(db::eq(&User::username, username)).first();
    // The hash check takes a large fraction of a second: no transaction stays open.
    session.commit();
    const bool password_ok = verify_password(password, user ? user->password_hash : dummy_hash());
    if (!user || !user->active || !password_ok)
        throw DomainError(Refusal::BadCredentials, "Invalid username or password");
    return tokens.create(user->username, user->role, session.now());
}

}  // namespace teskar::api
