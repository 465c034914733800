// The operations WebSocket of the real teskar-api program: handshake checks against
// real tokens and user rows, and the socket's life around its token.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <ctime>

#include "app/data_model/tables.hpp"
#include "app/db/engine.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/models/user.hpp"
#include "app/secure_random.hpp"
#include "support/http_client.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"
#include "support/ws_client.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using api::Json;

// Checks how a running service treats the token in a WebSocket address, from the handshake to the
// moment the token expires. Suite setup seeds two users, starts the process and reads its signing
// key; the tests then build their own HS256 tokens, valid or spoiled, and connect with them.
// Refusal takes two forms: a request without a token or an upgrade gets an HTTP status, while a
// bad token is upgraded and then closed with 4401. The process and key are shared by the suite, so
// tests must leave both as they found them.
constexpr const char* kSocketPath = "/api/v1/ws/operations";

// Builds a compact JWT by hand: encoded header, a dot, encoded claims, then a dot and the encoded
// HMAC of all that precedes it. Nothing checks the claims, so expired or incomplete tokens can be
// signed too.
std::string hs256_token(const Json& claims, const std::string& key) {
    const std::string signing_input = api::base64url_encode(R"({"alg":"HS256","typ":"JWT"})") +
                                      "." + api::base64url_encode(claims.dump());
    // Large enough for any OpenSSL digest; SHA-256 fills 32 bytes, and the call reports that in
    // the length.
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(signing_input.data()), signing_input.size(), mac,
         &length);
    // The MAC is raw bytes that may include zeros, so the string is built with an explicit length.
    return signing_input + "." +
           api::base64url_encode(std::string(reinterpret_cast<char*>(mac), length));
}

std::int64_t now_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

void add_user(api::db::Session& session, const std::string& username, bool active) {
    api::User user;
    user.username = username;
    user.password_hash = "not-used-here";
    user.role = "staff";
    user.active = active;
    session.add(user);
}

// One service whose database holds an active and an inactive user.
class OperationsSocket : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        temp_ = new TempDir();
        const auto data = *temp_ / "data";
        std::filesystem::create_directories(data);
        {
            api::db::Engine engine("sqlite:///" + (data / "teskar_platform.db").string());
            api::data_model::create_missing_tables(engine);
            api::db::Session session(engine);
            add_user(session, "officer.kim", true);
            add_user(session, "former.lee", false);
            // The rows must be committed and the session closed before the service starts and
            // looks users up in this file.
            session.commit();
        }
        service_ = new ServiceProcess({data, 0, {}, false});
        ASSERT_TRUE(service_->wait_until_healthy()) << service_->standard_error();
        // Read after the health check because the service, not the test, puts the key there.
        key_ = read_file(data / ".desktop-jwt-secret");
    }
    static void TearDownTestSuite() {
        // Deleted before the directory that holds the service's data.
        delete service_;
        delete temp_;
    }

    // Usable only after suite setup, since the key is empty until then.
    static std::string token_for(Json claims) { return hs256_token(claims, key_); }
    // Times are in whole seconds, as JWT dates are; a lifetime of -60 gives a token that expired a
    // minute ago.
    static Json claims(const std::string& sub, std::int64_t lifetime_seconds = 3600) {
        return {{"sub", sub},
                {"role", "staff"},
                {"iat", now_seconds()},
                {"exp", now_seconds() + lifetime_seconds}};
    }
    // The token goes into the query as it is: base64url text and dots need no escaping there.
    std::unique_ptr<WsClient> open(const std::string& token) {
        return std::make_unique<WsClient>(loop_, service_->port(),
                                          std::string(kSocketPath) + "?token=" + token);
    }

    static TempDir* temp_;
    static ServiceProcess* service_;
    static std::string key_;
    WsLoop loop_;
};
TempDir* OperationsSocket::temp_ = nullptr;
ServiceProcess* OperationsSocket::service_ = nullptr;
std::string OperationsSocket::key_;

TEST_F(OperationsSocket, ValidTokenIsGreetedAndItsTextsGetNoAnswer) {
    auto socket = open(token_for(claims("officer.kim")));
    EXPECT_EQ(socket->next_text(5s), R"({"type":"connected","username":"officer.kim"})");

    socket->send_text("ping");
    EXPECT_FALSE(socket->next_text(1s));
    EXPECT_FALSE(socket->wait_for_close(0ms)) << "a text closed the socket";
}

TEST_F(OperationsSocket, RefusedTokensAreClosedWith4401BeforeAnyFrame) {
    Json no_sub = claims("");
    // Makes a token without the claim, as distinct from the one whose claim is an empty string.
    no_sub.erase("sub");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"another signing key", hs256_token(claims("officer.kim"), "another-key")},
        {"expired", token_for(claims("officer.kim", -60))},
        {"no sub", token_for(no_sub)},
        {"empty sub", token_for(claims(""))},
        {"unknown user", token_for(claims("nobody.here"))},
        {"inactive user", token_for(claims("former.lee"))},
        {"not a token", "garbage"},
        {"empty", ""},
    };
    for (const auto& [name, token] : cases) {
        SCOPED_TRACE(name);
        auto socket = open(token);
        // The close code shows that the upgrade succeeded first; a refused handshake would have
        // ended in an HTTP status.
        EXPECT_EQ(socket->wait_for_close(5s), 4401);
        EXPECT_EQ(socket->texts_received(), 0u);
    }
}

TEST_F(OperationsSocket, TokenThatExpiresClosesItsSocket) {
    // Because the clock is cut to whole seconds, the token really lasts 1 to 2 seconds. The
    // greeting and the 500 ms check must both fit into that time.
    auto socket = open(token_for(claims("officer.kim", 2)));
    EXPECT_EQ(socket->next_text(5s), R"({"type":"connected","username":"officer.kim"})");
    EXPECT_FALSE(socket->wait_for_close(500ms)) << "closed before the token expired";
    EXPECT_EQ(socket->wait_for_close(6s), 4401);
}

TEST_F(OperationsSocket, HandshakeWithoutTokenOrUpgradeIsRefusedOverHttp) {
    EXPECT_EQ(handshake_status(service_->port(), kSocketPath), 403);
    const auto plain = http_get(service_->url(kSocketPath));
    EXPECT_EQ(plain.status, 400);
    EXPECT_EQ(plain.body, R"({"detail":"Expected a WebSocket upgrade"})");
    EXPECT_EQ(send_request({"POST", service_->url(kSocketPath), {}, ""}).status, 405);
    // The token parameter is present here, so the 404 comes from the longer path and not from a
    // missing token.
    EXPECT_EQ(handshake_status(service_->port(), std::string(kSocketPath) + "/extra?token=x"), 404);
}

TEST_F(OperationsSocket, TokensNeverReachTheLogs) {
    const std::string token = token_for(claims("officer.kim"));
    {
        // The inner scope destroys this client before the logs are read, so its connection has
        // been used and dropped by then.
        auto socket = open(token);
        ASSERT_TRUE(socket->next_text(5s));
    }
    auto refused = open("refused-token-text");
    refused->wait_for_close(5s);
    const std::string log = read_file(*temp_ / "data" / "logs" / "desktop-api.log");
    // Both an accepted and a refused token are searched for, in the two output streams and in the
    // log file.
    for (const std::string& secret : {token, std::string("refused-token-text")}) {
        EXPECT_EQ(service_->standard_error().find(secret), std::string::npos);
        EXPECT_EQ(service_->standard_output().find(secret), std::string::npos);
        EXPECT_EQ(log.find(secret), std::string::npos);
    }
    // Shows that upgrades are logged at all; without it, an empty log would pass the searches
    // above.
    EXPECT_NE(service_->standard_error().find(kSocketPath), std::string::npos)
        << "the server no longer logs upgrades: this test checks nothing";
}

}  // namespace
}  // namespace teskar::test
