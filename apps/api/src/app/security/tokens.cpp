/*
 * Issues and checks HS256 tokens through libjwt. decode first looks for the token text in
 * verified_ and runs verify only on a miss, keeping the result when verify does not throw, so a
 * token that verify refuses is not kept. What is kept follows from the text and key_ alone, which
 * is why expiry is compared with `now` on every decode, found or not.
 */
#include "app/security/tokens.hpp"

#include <jwt.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/datetime.hpp"
#include "app/json.hpp"
#include "app/security/verified_tokens.hpp"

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

const unsigned char* key_bytes(const std::string& key) {
    return reinterpret_cast<const unsigned char*>(key.data());
}

std::int64_t whole_seconds(const DateTime& time) { return time.micros / 1'000'000; }

// A missing claim reads as an empty string, so refusing an empty `sub` is left to the callers of
// decode; a claim of another type throws.
std::string text_claim(const Json& claims, const char* name) {
    const auto found = claims.find(name);
    if (found == claims.end()) return "";
    if (!found->is_string()) throw InvalidToken(std::string("Claim ") + name + " is not text");
    return found->get<std::string>();
}

// Seconds since 1970 as a whole number; nothing for a value outside int64 (1e300 would
// otherwise read as a token that never expires).
std::optional<std::int64_t> seconds_claim(const Json& value) {
    if (value.is_number_integer()) {
        // A value above INT64_MAX would turn negative in the conversion to int64.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return value.get<std::int64_t>();
    }
    if (!value.is_number_float()) return std::nullopt;
    const double seconds = value.get<double>();
    // The bound lies just under 2^63, about 9.223e18, so the cast below stays in range.
    if (!std::isfinite(seconds) || seconds >= 9.2e18 || seconds <= -9.2e18) return std::nullopt;
    // Rounds down: 1700000000.9 gives 1700000000, and -0.5 gives -1.
    return static_cast<std::int64_t>(std::floor(seconds));
}

}  // namespace

AccessTokens::AccessTokens(std::string signing_key, int lifetime_minutes)
    : key_(std::move(signing_key)),
      lifetime_minutes_(lifetime_minutes),
      verified_(std::make_shared<VerifiedTokens>()) {
    if (key_.empty())
        throw std::invalid_argument(
            "No token signing key: set JWT_SECRET in the environment or in .env.");
}

std::string AccessTokens::create(std::string_view username, std::string_view role,
                                 DateTime now) const {
    const std::string& key = key_;
    const std::int64_t issued = whole_seconds(now);
    // Issued at 1000 with a lifetime of 15 minutes, a token expires at 1000 + 15 * 60 = 1900.
    // Widening before the product keeps it from overflowing int.
    const std::int64_t expires = issued + std::int64_t{lifetime_minutes_} * 60;

    jwt_t* raw = nullptr;
    if (jwt_new(&raw) != 0) throw std::runtime_error("Token creation failed");
    const JwtPtr token(raw);
    // libjwt takes NUL-terminated text, which a string_view does not promise.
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

TokenClaims AccessTokens::decode(std::string_view token, DateTime now) const {
    std::optional<VerifiedToken> verified = verified_->find(token);
    if (!verified) {
        verified = verify(std::string(token));
        verified_->keep(token, *verified);
    }
    // A token is refused from the moment of expiry on: with expires at 1900, a time of 1899.9
    // passes and 1900.0 does not.
    if (verified->expires <= static_cast<double>(now.micros) / 1e6)
        throw InvalidToken("Token has expired");
    return std::move(verified->claims);
}

// Everything the token text decides under the key; the expiry is left to the caller.
VerifiedToken AccessTokens::verify(const std::string& text) const {
    const std::string& key = key_;
    // jwt_decode reads a C string, so text after an embedded NUL would go unread and yet be kept
    // as part of the verified token.
    if (text.empty() || text.find('\0') != std::string::npos) throw InvalidToken("Malformed token");

    jwt_t* raw = nullptr;
    if (jwt_decode(&raw, text.c_str(), key_bytes(key), static_cast<int>(key.size())) != 0 || !raw)
        throw InvalidToken("Malformed token or bad signature");
    const JwtPtr decoded(raw);
    // libjwt verifies with whatever algorithm the header names; only HS256 is ours.
    if (jwt_get_alg(decoded.get()) != JWT_ALG_HS256) throw InvalidToken("Algorithm is not HS256");

    const CharPtr grants(jwt_get_grants_json(decoded.get(), nullptr));
    if (!grants) throw InvalidToken("Token has no claims");
    // With exceptions off, unparsable text gives a discarded value, which the object test then
    // refuses.
    const Json claims = Json::parse(grants.get(), nullptr, false);
    if (!claims.is_object()) throw InvalidToken("Claims are not an object");

    const auto exp = claims.find("exp");
    const auto expires = exp == claims.end() ? std::nullopt : seconds_claim(*exp);
    if (!expires) throw InvalidToken("Token has no expiry");

    VerifiedToken result;
    // Keeps the fraction that result.claims.exp drops, for the comparison in decode.
    result.expires = exp->get<double>();
    result.claims.sub = text_claim(claims, "sub");
    result.claims.role = text_claim(claims, "role");
    result.claims.exp = *expires;
    // `iat` may be missing, but one that is present must read as seconds.
    if (const auto iat = claims.find("iat"); iat != claims.end()) {
        const auto issued = seconds_claim(*iat);
        if (!issued) throw InvalidToken("Token has an unreadable issue time");
        result.claims.iat = *issued;
    }
    return result;
}

}  // namespace teskar::api
