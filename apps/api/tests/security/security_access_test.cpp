// Access tokens and the request guard, against real users in SQLite and PostgreSQL.
#include <gtest/gtest.h>
#include <jwt.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/datetime.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/errors.hpp"
#include "app/http/error_status.hpp"
#include "app/models/user.hpp"
#include "app/security/current_user.hpp"
#include "app/security/tokens.hpp"
#include "app/security/verified_tokens.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"

namespace teskar::test {
namespace {

using namespace api;
using namespace std::chrono_literals;

// Also the default key of ForgedToken, so a forged token fails for its altered part and not for a
// foreign signature, unless a case sets another key.
const std::string& signing_key() {
    static const std::string key = "access-test-signing-key-0123456789abcdef";
    return key;
}

// 480 minutes are 28,800 seconds, the distance expected between iat and exp.
constexpr int kLifetimeMinutes = 480;

// One issuer for the whole program. It keeps token texts it has verified, so tests that need to
// start without any build their own.
const AccessTokens& tokens() {
    static const AccessTokens issuer(signing_key(), kLifetimeMinutes);
    return issuer;
}

std::string create_access_token(const std::string& username, const std::string& role) {
    return tokens().create(username, role, utc_now());
}

// The claims as the service reads them `shift` from now.
TokenClaims decode_access_token(const std::string& token, std::chrono::microseconds shift = 0us) {
    // The clock is an argument of decode(), so a test can move in time without waiting.
    return tokens().decode(token, DateTime{utc_now().micros + shift.count()});
}

// Whole seconds, rounded down, because iat and exp are compared in that unit.
std::int64_t now_seconds() { return utc_now().micros / 1'000'000; }

// A token built by hand with libjwt, so the tests can forge what the service never makes.
struct ForgedToken {
    // The defaults together form a token that is accepted, so each case names only the field it
    // spoils. Designated initialisers must follow this order of declaration, so moving a field can
    // break the cases.
    jwt_alg_t algorithm = JWT_ALG_HS256;
    std::string key = signing_key();
    // An empty optional leaves the claim out entirely, which is a different case from an empty
    // string.
    std::optional<std::string> sub = "ann";
    // Ten minutes ahead, worked out when the object is made, so a default token does not expire
    // while a test runs.
    std::optional<std::int64_t> exp = now_seconds() + 600;
    std::string role = "admin";
    // Raw JSON for values the typed setters cannot express, such as a number for sub or text for
    // exp. Those cases clear the matching optional first.
    Json extra_claims = Json::object();

    std::string encode() const {
        jwt_t* raw = nullptr;
        EXPECT_EQ(jwt_new(&raw), 0);
        // Frees the token however the function ends; raw stays usable as a borrowed pointer until
        // then.
        std::unique_ptr<jwt_t, decltype(&jwt_free)> token(raw, &jwt_free);
        if (sub) jwt_add_grant(raw, "sub", sub->c_str());
        if (exp) jwt_add_grant_int(raw, "exp", *exp);
        jwt_add_grant(raw, "role", role.c_str());
        jwt_add_grant_int(raw, "iat", now_seconds());
        // Added after the fixed claims, so an iat given here takes the place of the one set just
        // above.
        if (!extra_claims.empty()) jwt_add_grants_json(raw, extra_claims.dump().c_str());
        const auto* key_bytes = reinterpret_cast<const unsigned char*>(key.data());
        // libjwt accepts the "none" algorithm only with a null key and a length of zero, and
        // refuses the call otherwise.
        EXPECT_EQ(jwt_set_alg(raw, algorithm, algorithm == JWT_ALG_NONE ? nullptr : key_bytes,
                              algorithm == JWT_ALG_NONE ? 0 : static_cast<int>(key.size())),
                  0);
        // The text is allocated by libjwt and belongs to the caller. It may be null on failure,
        // and building a std::string from null is undefined, hence the test before copying.
        char* text = jwt_encode_str(raw);
        std::string encoded = text ? text : "";
        std::free(text);
        return encoded;
    }
};

TEST(AccessToken, CarriesTheFourClaimsAndDecodes) {
    // Read before the token is made, so that iat can be bracketed between two readings of the
    // clock instead of being matched exactly.
    const std::int64_t before = now_seconds();
    const std::string token = create_access_token("ann", "dispatcher");
    const TokenClaims claims = decode_access_token(token);
    EXPECT_EQ(claims.sub, "ann");
    EXPECT_EQ(claims.role, "dispatcher");
    EXPECT_GE(claims.iat, before);
    EXPECT_LE(claims.iat, now_seconds());
    EXPECT_EQ(claims.exp - claims.iat, kLifetimeMinutes * 60);

    // Header and payload as JSON, independently of libjwt's reader.
    jwt_t* raw = nullptr;
    // Without a key libjwt parses the token but does not verify the signature, which is enough for
    // looking at the header.
    ASSERT_EQ(jwt_decode(&raw, token.c_str(), nullptr, 0), 0);
    std::unique_ptr<jwt_t, decltype(&jwt_free)> decoded(raw, &jwt_free);
    EXPECT_STREQ(jwt_get_header(raw, "alg"), "HS256");
    EXPECT_STREQ(jwt_get_header(raw, "typ"), "JWT");
}

TEST(AccessToken, ExpiresExactlyAtExpWithoutLeeway) {
    // One moment on a whole second: two readings of the clock could straddle a second.
    const DateTime issued{now_seconds() * 1'000'000};
    const std::string token = tokens().create("ann", "staff", issued);
    // In microseconds: 480 × 60 × 1,000,000 = 28,800,000,000. That exceeds 32 bits, so the
    // multiplication starts from a 64-bit value.
    const std::int64_t lifetime = std::int64_t{kLifetimeMinutes} * 60 * 1'000'000;
    // One second before the end is still accepted and one second after is refused, so even a small
    // tolerance for clock differences would fail the second check.
    EXPECT_NO_THROW(tokens().decode(token, DateTime{issued.micros + lifetime - 1'000'000}));
    EXPECT_THROW(tokens().decode(token, DateTime{issued.micros + lifetime + 1'000'000}),
                 InvalidToken);
}

TEST(AccessToken, RefusesForgedAndMalformedTokens) {
    const std::string good = ForgedToken{}.encode();
    // The control case: if the default forgery were refused, all the refusals below would prove
    // nothing.
    ASSERT_NO_THROW(decode_access_token(good));
    const std::string payload_swapped = [&] {
        // The payload of another token under this token's signature.
        const std::string other = ForgedToken{.role = "super-admin"}.encode();
        // A token reads header.payload.signature, so the first and last dots enclose the payload.
        const auto first_dot = good.find('.'), last_dot = good.rfind('.');
        const auto other_first = other.find('.'), other_last = other.rfind('.');
        // Takes the header from one token, the payload with its leading dot from the other, and
        // the signature with its dot from the first. Both tokens are properly signed; only the
        // combination is not.
        return good.substr(0, first_dot) + other.substr(other_first, other_last - other_first) +
               good.substr(last_dot);
    }();

    // Each entry departs from the accepted default in one respect. The HS384 and HS512 tokens are
    // correctly signed with the real key, so only the choice of algorithm can refuse them. The cut
    // signature keeps its dot, leaving three parts with the last one empty.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"other key", ForgedToken{.key = "some-other-signing-key-0123456789"}.encode()},
        {"alg none", ForgedToken{.algorithm = JWT_ALG_NONE}.encode()},
        {"HS512 under the real key", ForgedToken{.algorithm = JWT_ALG_HS512}.encode()},
        {"HS384 under the real key", ForgedToken{.algorithm = JWT_ALG_HS384}.encode()},
        {"expired a second ago", ForgedToken{.exp = now_seconds() - 1}.encode()},
        {"no exp", ForgedToken{.exp = std::nullopt}.encode()},
        // Out of the range of whole seconds: never read as "does not expire".
        {"exp 1e300", ForgedToken{.exp = std::nullopt, .extra_claims = {{"exp", 1e300}}}.encode()},
        {"exp past int64",
         ForgedToken{.exp = std::nullopt, .extra_claims = {{"exp", 18446744073709551615ull}}}
             .encode()},
        {"exp as text",
         ForgedToken{.exp = std::nullopt, .extra_claims = {{"exp", "9999999999"}}}.encode()},
        {"iat 1e300", ForgedToken{.extra_claims = {{"iat", 1e300}}}.encode()},
        {"sub is a number",
         ForgedToken{.sub = std::nullopt, .extra_claims = {{"sub", 42}}}.encode()},
        {"payload swapped", payload_swapped},
        {"signature cut", good.substr(0, good.rfind('.') + 1)},
        {"not a token", "not-a-token"},
        {"empty", ""},
    };
    for (const auto& [name, token] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(decode_access_token(token), InvalidToken);
    }
}

// A token text that passed once is kept; its expiry is still compared on every use,
// to the fraction of a second an `exp` may carry.
TEST(AccessToken, AKeptTokenStillExpiresOnTime) {
    // An issuer of its own, so the first decode of each token below is a full check and nothing
    // kept by other tests plays a part.
    const AccessTokens issuer(signing_key(), kLifetimeMinutes);
    const std::int64_t second = now_seconds() + 600;
    struct Case {
        std::string name;
        std::string token;
        double expires;
    };
    const std::vector<Case> cases = {
        {"whole seconds", ForgedToken{.exp = second}.encode(), static_cast<double>(second)},
        {"with a fraction",
         ForgedToken{.exp = std::nullopt, .extra_claims = {{"exp", second + 0.5}}}.encode(),
         second + 0.5},
    };
    // Current times in microseconds are still small enough for a double to hold exactly, and the
    // quarter and half seconds used here are exact in binary, so rounding cannot move the
    // boundary.
    const auto at = [](double seconds) {
        return DateTime{static_cast<std::int64_t>(seconds * 1e6)};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For the fractional token this moment is second + 0.25: already past the whole second but
        // before the expiry at second + 0.5. Comparing with the truncated exp would refuse it,
        // although the claim handed back is truncated to the whole second.
        EXPECT_EQ(issuer.decode(c.token, at(c.expires - 0.25)).exp, second);
        // The expiry moment itself is already too late; the token is valid strictly before it.
        EXPECT_THROW(issuer.decode(c.token, at(c.expires)), InvalidToken);
        EXPECT_THROW(issuer.decode(c.token, at(c.expires + 60)), InvalidToken);
        // Going back in time works again: a refusal for expiry does not change what later calls
        // decide for the same text.
        EXPECT_EQ(issuer.decode(c.token, at(c.expires - 0.25)).sub, "ann");
    }
    // One signature character changed is another text: checked in full, and refused.
    std::string altered = cases[0].token;
    // The fifth character of the signature. An early one is chosen because the last character of
    // an HS256 signature carries two unused bits, and changing those alone could decode to the
    // same bytes.
    char& changed = altered[altered.rfind('.') + 5];
    // Picks whichever of the two letters is not there already, so the text is certain to differ.
    changed = changed == 'A' ? 'B' : 'A';
    EXPECT_THROW(issuer.decode(altered, at(cases[0].expires - 1)), InvalidToken);
    // The same text under another key is not the kept one's.
    const AccessTokens other_key("another-signing-key-0123456789abcdef", kLifetimeMinutes);
    // This text is kept by the first issuer at that point, and the second must still check it
    // against its own key.
    EXPECT_THROW(other_key.decode(cases[0].token, at(cases[0].expires - 1)), InvalidToken);
}

TEST(VerifiedTokensTest, KeepsAtMostItsCapacityDroppingTheOldest) {
    // A capacity of two is the smallest that shows which of several entries is dropped.
    VerifiedTokens kept(2);
    const auto verified = [](std::string sub) {
        return VerifiedToken{.claims = {.sub = std::move(sub), .role = {}}, .expires = 1};
    };
    kept.keep("a", verified("ann"));
    kept.keep("b", verified("bob"));
    kept.keep("a", verified("ann"));  // kept already: not a second entry
    EXPECT_EQ(kept.size(), 2u);
    // The third text exceeds the capacity. Keeping "a" a second time did not make it newer: it is
    // still the oldest and goes, whereas renewal would have cost "b" its place.
    kept.keep("c", verified("cy"));
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_FALSE(kept.find("a"));
    // Fatal, because the next line dereferences the result.
    ASSERT_TRUE(kept.find("b"));
    EXPECT_EQ(kept.find("b")->claims.sub, "bob");
    EXPECT_EQ(kept.find("c")->claims.sub, "cy");
}

class Guard : public BackendDatabaseTest<Schema::AllTables> {
  protected:
    void SetUp() override {
        BackendDatabaseTest::SetUp();
        // The base class may leave the database unset, and adding the users would then dereference
        // a null pointer.
        if (!database_) return;
        add_user("ann", "dispatcher");
        add_user("root", "super-admin");
    }

    // Commits in a session of its own, so the row is visible to the sessions the tests open
    // afterwards. The password hash is a filler, since these tests present tokens and no
    // passwords.
    void add_user(const std::string& name, const std::string& role) {
        db::Session session(database_->engine());
        User user{.username = name, .password_hash = "unused", .role = role};
        session.add(user);
        session.commit();
    }

    // Loads the row, lets the caller alter the copy and writes it back in one committed session.
    // The change reaches the database only through update(), not through the object itself.
    void change_user(const std::string& name, const std::function<void(User&)>& change) {
        db::Session session(database_->engine());
        std::optional<User> user =
            session.query<User>().where(db::eq(&User::username, name)).first();
        // A fatal assertion leaves only this helper; the calling test goes on, with the failure
        // recorded.
        ASSERT_TRUE(user);
        change(*user);
        session.update(*user);
        session.commit();
    }

    // Uses the shared issuer and the present time. The api:: prefix is needed because this method
    // hides the free function of the same name.
    User authenticate(const std::optional<std::string>& authorization, db::Session& session) {
        return api::authenticate(authorization, session, tokens(), utc_now());
    }

    // The answer to a refusal of authenticate() for this Authorization value, or a failure.
    http::Reply refusal(const std::optional<std::string>& authorization,
                        std::optional<roles::RoleGroup> allowed = std::nullopt) {
        db::Session session(database_->engine());
        try {
            const User user = authenticate(authorization, session);
            // The role is looked at only once the token has produced a user, so a bad token ends
            // in a 401 whatever group is asked for.
            if (allowed) require_role(user, *allowed);
        } catch (const DomainError& error) {
            return http::refusal_reply(error);
        }
        // Reached only if nothing was thrown. A fatal assertion cannot be used in a function that
        // returns a value, so the failure is recorded and an empty reply follows.
        ADD_FAILURE() << "accepted " << authorization.value_or("(no header)");
        return http::Reply{};
    }

    static std::string bearer(const std::string& token) { return "Bearer " + token; }
};

TEST_P(Guard, AValidTokenGivesTheUserRow) {
    db::Session session(database_->engine());
    // The scheme is accepted in both spellings; its trailing blank separates it from the token.
    for (const std::string scheme : {"Bearer ", "bearer "}) {
        const User user = authenticate(scheme + create_access_token("ann", "dispatcher"), session);
        EXPECT_EQ(user.username, "ann");
        EXPECT_EQ(user.role, "dispatcher");
        EXPECT_GT(user.id, 0);
    }
    // token_user takes the bare token without a scheme and hands back an optional instead of
    // throwing here; the user row sits inside the result.
    const auto found =
        token_user(session, tokens(), create_access_token("root", "super-admin"), utc_now());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->user.username, "root");
}

TEST_P(Guard, RefusesMissingBadAndOrphanedTokensWithTheBearerChallenge) {
    add_user("gone", "staff");
    add_user("idle", "staff");
    // Both tokens are issued while the accounts are still active and remain correctly signed and
    // unexpired, so only the look-up of the user can refuse them.
    const std::string gone_token = create_access_token("gone", "staff");
    const std::string idle_token = create_access_token("idle", "staff");
    {
        db::Session session(database_->engine());
        session.remove(
            *session.query<User>().where(db::eq(&User::username, std::string("gone"))).first());
        session.commit();
    }
    change_user("idle", [](User& user) { user.active = false; });

    struct Case {
        std::string name;
        std::optional<std::string> authorization;
        std::string detail;
    };
    const std::string not_valid = "Could not validate credentials";
    // Two answers cover all cases. Without the bearer scheme the caller counts as not
    // authenticated; once the scheme is there, whatever is wrong with the token or its user gives
    // the same text, so the answer does not reveal which check failed.
    const std::vector<Case> cases = {
        {"no header", std::nullopt, "Not authenticated"},
        {"empty header", "", "Not authenticated"},
        {"basic scheme", "Basic YW5uOnNlY3JldA==", "Not authenticated"},
        {"token without scheme", create_access_token("ann", "dispatcher"), "Not authenticated"},
        {"scheme without token", "Bearer", not_valid},
        {"garbage", bearer("garbage"), not_valid},
        {"other key", bearer(ForgedToken{.key = "some-other-signing-key-0123456789"}.encode()),
         not_valid},
        {"alg none", bearer(ForgedToken{.algorithm = JWT_ALG_NONE}.encode()), not_valid},
        {"HS512 under the real key", bearer(ForgedToken{.algorithm = JWT_ALG_HS512}.encode()),
         not_valid},
        {"expired", bearer(ForgedToken{.exp = now_seconds() - 1}.encode()), not_valid},
        {"no sub", bearer(ForgedToken{.sub = std::nullopt}.encode()), not_valid},
        {"empty sub", bearer(ForgedToken{.sub = ""}.encode()), not_valid},
        {"sub differs in case", bearer(ForgedToken{.sub = "ANN"}.encode()), not_valid},
        {"user removed", bearer(gone_token), not_valid},
        {"user deactivated", bearer(idle_token), not_valid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const http::Reply error = refusal(c.authorization);
        EXPECT_EQ(error.status, 401);
        EXPECT_EQ(Json::parse(error.body), Json({{"detail", c.detail}}));
        EXPECT_EQ(error.headers, (http::HeaderList{{"WWW-Authenticate", "Bearer"}}));
    }
}

TEST_P(Guard, RoleOutsideTheGroupIsRefusedAfterTheTokenChecks) {
    // The token is valid and the user active, so the role is the only ground for refusal, and the
    // reply carries no challenge header.
    const http::Reply dispatcher =
        refusal(bearer(create_access_token("ann", "dispatcher")), roles::kSettingsEditors);
    EXPECT_EQ(dispatcher.status, 403);
    EXPECT_EQ(dispatcher.body, R"({"detail":"Insufficient role"})");
    EXPECT_TRUE(dispatcher.headers.empty());

    // Without a token the same route answers 401 first.
    EXPECT_EQ(refusal(std::nullopt, roles::kSettingsEditors).status, 401);

    db::Session session(database_->engine());
    const User root = authenticate(bearer(create_access_token("root", "super-admin")), session);
    // The positive side of the same group, so the refusal above cannot come from a check that
    // turns everyone away.
    EXPECT_NO_THROW(require_role(root, roles::kSettingsEditors));
}

TEST_P(Guard, TheRoleOfTheRowWinsOverTheClaim) {
    // Both tokens are issued before the roles are changed, so claim and row disagree afterwards:
    // ann claims dispatcher but is an admin, and root claims super-admin but is staff.
    const std::string claims_dispatcher = create_access_token("ann", "dispatcher");
    const std::string claims_admin = create_access_token("root", "super-admin");
    change_user("ann", [](User& user) { user.role = "admin"; });
    change_user("root", [](User& user) { user.role = "staff"; });

    {
        db::Session session(database_->engine());
        // Passes although the claim says dispatcher, because the role is read from the row.
        EXPECT_NO_THROW(require_role(authenticate(bearer(claims_dispatcher), session),
                                     roles::kUserAdministrators));
    }
    // The opposite direction: a claim of super-admin does not help once the row says staff.
    EXPECT_EQ(refusal(bearer(claims_admin), roles::kUserAdministrators).status, 403);
    // Role words are compared exactly.
    change_user("ann", [](User& user) { user.role = "Admin"; });
    // The same token was admitted above while the row said "admin"; the capital letter alone makes
    // the difference.
    EXPECT_EQ(refusal(bearer(claims_dispatcher), roles::kUserAdministrators).status, 403);
}

// A token checked once (and so kept) does not outlive its user: deactivation, removal
// and a role change show at the next request.
TEST_P(Guard, AKeptTokenFollowsItsUserRow) {
    const std::string token = bearer(create_access_token("ann", "dispatcher"));
    {
        db::Session session(database_->engine());
        // The first use succeeds, which leaves the token among those the issuer has verified. The
        // steps after it reuse the very same text.
        EXPECT_EQ(authenticate(token, session).role, "dispatcher");
    }
    change_user("ann", [](User& user) { user.active = false; });
    EXPECT_EQ(refusal(token).status, 401);
    // Reactivated with another role, so the next check shows both that the token works again and
    // that its old dispatcher claim is ignored.
    change_user("ann", [](User& user) {
        user.active = true;
        user.role = "staff";
    });
    {
        db::Session session(database_->engine());
        EXPECT_EQ(authenticate(token, session).role, "staff");
    }
    {
        // The third way a kept token can lose its user: the row disappears altogether, and the
        // token must be refused just as for a deactivated user.
        db::Session session(database_->engine());
        session.remove(
            *session.query<User>().where(db::eq(&User::username, std::string("ann"))).first());
        session.commit();
    }
    EXPECT_EQ(refusal(token).status, 401);
}

// The TEST_P bodies above are only patterns; this line creates the actual tests, once for each
// database backend.
TESKAR_ON_BOTH_BACKENDS(Backends, Guard);

}  // namespace
}  // namespace teskar::test
