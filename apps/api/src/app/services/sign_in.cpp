/*
 * Trades a user name and password for a bearer access token, with one password verification
 * whether or not the name exists.
 */
#include "app/services/sign_in.hpp"

#include "app/db/query.hpp"
#include "app/http/http_error.hpp"
#include "app/models/user.hpp"
#include "app/schemas/auth.hpp"
#include "app/schemas/writer.hpp"
#include "app/secure_random.hpp"
#include "app/security/passwords.hpp"
#include "app/security/tokens.hpp"

namespace teskar::api {
namespace {

// Unknown names are checked against this, so answer times do not tell which names exist.
const std::string& dummy_hash() {
    // Built once per process, on first use, from random bytes that are not kept.
    static const std::string hash = hash_password(base64url_encode(secure_random_bytes(24)));
    return hash;
}

}  // namespace

Json sign_in(db::Session& session, const std::string& username, const std::string& password) {
    const auto user = session.query<User>().where(db::eq(&User::username, username)).first();
    const bool password_ok = verify_password(password, user ? user->password_hash : dummy_hash());
    // Tested together so the answer does not tell the causes apart; past this point user is set,
    // which the dereferences below rely on.
    if (!user || !user->active || !password_ok)
        throw http::HttpError(401, "Invalid username or password");
    return schemas::write(schemas::TokenResponse,
                          {{"access_token", create_access_token(user->username, user->role)},
                           {"token_type", "bearer"}});
}

}  // namespace teskar::api
