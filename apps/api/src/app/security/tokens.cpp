#include "app/security/tokens.hpp"

#include <jwt.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/datetime.hpp"
#include "app/json.hpp"
#include "app/settings.hpp"

namespace teskar::api {
namespace {

struct JwtFree {
    void operator()(jwt_t* token) const { jwt_free(token); }
};
using JwtPtr = std::unique_ptr<jwt_t, JwtFree>;

struct CharFree {
    void operator()(char* text) const { std::free(text); }
};
using CharPtr = std::unique_ptr<char, CharFree>;

const std::string& signing_key() {
    // Read once; a missing key is a start-up failure, never a token signed with "".
    static const std::string key = [] {
        std::string secret = get_settings().jwt_secret;
        if (secret.empty()) throw std::runtime_error("The token signing key (jwt_secret) is empty");
        return secret;
    }();
    return key;
}

const unsigned char* key_bytes(const std::string& key) {
    return reinterpret_cast<const unsigned char*>(key.data());
}

std::int64_t whole_seconds(const DateTime& time) { return time.micros / 1'000'000; }

std::string text_claim(const Json& claims, const char* name) {
    const auto found = claims.find(name);
    if (found == claims.end()) return "";
    if (!found->is_string()) throw InvalidToken(std::string("Claim ") + name + " is not text");
    return found->get<std::string>();
}

}  // namespace

std::string create_access_token(std::string_view username, std::string_view role) {
    const std::string& key = signing_key();
    const std::int64_t issued = whole_seconds(utc_now());
    const std::int64_t expires = issued + std::int64_t{get_settings().access_token_minutes} * 60;

    jwt_t* raw = nullptr;
    if (jwt_new(&raw) != 0) throw std::runtime_error("Token creation failed");
    const JwtPtr token(raw);
    const std::string sub(username), role_word(role);
    if (jwt_add_grant(token.get(), "sub", sub.c_str()) != 0 ||
        jwt_add_grant(token.get(), "role", role_word.c_str()) != 0 ||
        jwt_add_grant_int(token.get(), "exp", expires) != 0 ||
        jwt_add_grant_int(token.get(), "iat", issued) != 0 ||
        jwt_set_alg(token.get(), JWT_ALG_HS256, key_bytes(key), static_cast<int>(key.size())) != 0)
        throw std::runtime_error("Token creation failed");
    const CharPtr encoded(jwt_encode_str(token.get()));
    if (!encoded) throw std::runtime_error("Token encoding failed");
    return encoded.get();
}

TokenClaims decode_access_token(std::string_view token) {
    const std::string& key = signing_key();
    const std::string text(token);
    if (text.empty() || text.find('\0') != std::string::npos) throw InvalidToken("Malformed token");

    jwt_t* raw = nullptr;
    if (jwt_decode(&raw, text.c_str(), key_bytes(key), static_cast<int>(key.size())) != 0 || !raw)
        throw InvalidToken("Malformed token or bad signature");
    const JwtPtr decoded(raw);
    // libjwt verifies with whatever algorithm the header names; only HS256 is ours.
    if (jwt_get_alg(decoded.get()) != JWT_ALG_HS256) throw InvalidToken("Algorithm is not HS256");

    const CharPtr grants(jwt_get_grants_json(decoded.get(), nullptr));
    if (!grants) throw InvalidToken("Token has no claims");
    const Json claims = Json::parse(grants.get(), nullptr, false);
    if (!claims.is_object()) throw InvalidToken("Claims are not an object");

    const auto exp = claims.find("exp");
    if (exp == claims.end() || !exp->is_number()) throw InvalidToken("Token has no expiry");
    const double now = static_cast<double>(utc_now().micros) / 1e6;
    if (exp->get<double>() <= now) throw InvalidToken("Token has expired");

    TokenClaims result;
    result.sub = text_claim(claims, "sub");
    result.role = text_claim(claims, "role");
    result.exp = static_cast<std::int64_t>(std::floor(exp->get<double>()));
    if (const auto iat = claims.find("iat"); iat != claims.end() && iat->is_number_integer())
        result.iat = iat->get<std::int64_t>();
    return result;
}

}  // namespace teskar::api
