// The operations WebSocket of the real teskar-api program: handshake checks against
// real tokens and user rows, and the socket's life around its token.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "app/data_model/tables.hpp"
#include "app/db/engine.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/models/user.hpp"
#include "support/hs256_token.hpp"
#include "support/http_client.hpp"
#include "support/raw_tcp.hpp"
#include "support/service_process.hpp"
#include "support/temp_dir.hpp"
#include "support/ws_client.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using api::Json;

// Starts one service process on a fresh database, then opens WebSockets to it with tokens the
// tests sign themselves using the key read from the service's data directory. Suite setup must run
// in order: seed the users, start the service, wait until it is healthy, read the key. The tests
// share that process, its rows and its key, while the event loop driving the clients is new for
// each test. Outcomes show up as a greeting text, a close code, or a plain HTTP status when the
// upgrade itself is refused.
constexpr const char* kSocketPath = "/api/v1/ws/operations";

std::int64_t now_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Takes the claims by value, so the caller's set stays unchanged and each case can start from a
// valid token and spoil one claim.
Json with(Json claims, const char* name, Json value) {
    claims[name] = std::move(value);
    return claims;
}

// Only adds the row to the session; the caller commits. The password hash can be any text because
// these tests sign in by token.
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
            // This scope ends the test's own session and engine before the service opens the same
            // database file.
            api::db::Engine engine("sqlite:///" + (data / "teskar_platform.db").string());
            api::data_model::create_missing_tables(engine);
            api::db::Session session(engine);
            add_user(session, "officer.kim", true);
            add_user(session, "former.lee", false);
            session.commit();
        }
        service_ = new ServiceProcess({data, 0, {}, false});
        ASSERT_TRUE(service_->wait_until_healthy()) << service_->standard_error();
        // The test never writes this file, and the directory was new, so the key can be read only
        // once the service has started. Tokens signed with it pass the service's signature check.
        key_ = read_file(data / ".desktop-jwt-secret");
    }
    static void TearDownTestSuite() {
        // The service goes first, because its database and logs lie inside the temporary
        // directory.
        delete service_;
        delete temp_;
    }

    static std::string token_for(Json claims) { return hs256_token(claims, key_); }
    // A negative lifetime makes a token that has already expired: -60 puts exp one minute before
    // iat.
    static Json claims(const std::string& sub, std::int64_t lifetime_seconds = 3600) {
        return {{"sub", sub},
                {"role", "staff"},
                {"iat", now_seconds()},
                {"exp", now_seconds() + lifetime_seconds}};
    }
    std::unique_ptr<WsClient> open(const std::string& token) {
        return std::make_unique<WsClient>(loop_, service_->port(),
                                          std::string(kSocketPath) + "?token=" + token);
    }

    static TempDir* temp_;
    static ServiceProcess* service_;
    static std::string key_;
    // A fixture member, so it outlives the clients that the test bodies hold as locals.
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
    // A zero wait only asks whether a close has arrived by now; the second spent waiting for a
    // text gave it time to.
    EXPECT_FALSE(socket->wait_for_close(0ms)) << "a text closed the socket";
}

TEST_F(OperationsSocket, RefusedTokensAreClosedWith4401BeforeAnyFrame) {
    // Removing the claim differs from leaving it empty, and both are tried below.
    Json no_sub = claims("");
    no_sub.erase("sub");
    // Apart from the last two entries, each token is well formed and has a single defect, so a
    // refusal points to that check. 18446744073709551615 is 2^64 - 1, above the signed 64-bit
    // maximum of 9223372036854775807; a careless cast would turn it into -1.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"another signing key", hs256_token(claims("officer.kim"), "another-key")},
        {"expired", token_for(claims("officer.kim", -60))},
        {"no sub", token_for(no_sub)},
        {"empty sub", token_for(claims(""))},
        {"unknown user", token_for(claims("nobody.here"))},
        {"inactive user", token_for(claims("former.lee"))},
        // Out of the range of whole seconds: never read as "does not expire".
        {"exp 1e300", token_for(with(claims("officer.kim"), "exp", 1e300))},
        {"exp past 64 bits",
         token_for(with(claims("officer.kim"), "exp", 18446744073709551615ull))},
        {"iat -1e300", token_for(with(claims("officer.kim"), "iat", -1e300))},
        {"not a token", "garbage"},
        {"empty", ""},
    };
    for (const auto& [name, token] : cases) {
        SCOPED_TRACE(name);
        auto socket = open(token);
        EXPECT_EQ(socket->wait_for_close(5s), 4401);
        // Counted after the close, so a greeting sent ahead of the refusal would show here.
        EXPECT_EQ(socket->texts_received(), 0u);
    }
}

// Times are whole seconds, so a lifetime of 2 leaves between 1 and 2 real seconds: a token made at
// 10.9 carries exp 12 and has 1.1 seconds left. The 500 ms check has to fit inside that, and the 6
// s wait leaves room for a late close.
TEST_F(OperationsSocket, TokenThatExpiresClosesItsSocket) {
    auto socket = open(token_for(claims("officer.kim", 2)));
    EXPECT_EQ(socket->next_text(5s), R"({"type":"connected","username":"officer.kim"})");
    EXPECT_FALSE(socket->wait_for_close(500ms)) << "closed before the token expired";
    EXPECT_EQ(socket->wait_for_close(6s), 4401);
}

TEST_F(OperationsSocket, HandshakeWithoutTokenOrUpgradeIsRefusedOverHttp) {
    // With no token parameter the upgrade itself fails with 403. An empty token, as in the refused
    // cases above, is upgraded first and then closed with 4401.
    EXPECT_EQ(handshake_status(service_->port(), kSocketPath), 403);
    const auto plain = http_get(service_->url(kSocketPath));
    EXPECT_EQ(plain.status, 400);
    EXPECT_EQ(plain.body, R"({"detail":"Expected a WebSocket upgrade"})");
    EXPECT_EQ(send_request({"POST", service_->url(kSocketPath), {}, ""}).status, 405);
    EXPECT_EQ(handshake_status(service_->port(), std::string(kSocketPath) + "/extra?token=x"), 404);
}

TEST_F(OperationsSocket, HandshakeOfAnotherProtocolVersionGets426) {
    const std::string token = token_for(claims("officer.kim"));
    // Each entry carries its own line ending, so the empty one leaves the header out entirely and
    // the request stays well formed.
    for (const char* version : {"Sec-WebSocket-Version: 8\r\n", "Sec-WebSocket-Version: 12\r\n",
                                "Sec-WebSocket-Version: 14\r\n", ""}) {
        SCOPED_TRACE(version);
        const RawAnswer answer =
            raw_exchange(service_->port(),
                         "GET " + std::string(kSocketPath) + "?token=" + token +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                             "Connection: Upgrade\r\n"
                             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
                             version + "\r\n",
                         2s);
        EXPECT_EQ(answer.status(), 426) << answer.bytes.substr(0, 300);
        EXPECT_EQ(answer.header("Sec-WebSocket-Version"), "13");
        EXPECT_EQ(answer.body(), R"({"detail":"Unsupported WebSocket version: use version 13"})");
    }
    // Version 13 is upgraded.
    auto socket = open(token);
    EXPECT_EQ(socket->next_text(5s), R"({"type":"connected","username":"officer.kim"})");
}

// The socket reads nothing that clients send: a document nested 10,000 levels deep (as
// large as a client's message may be) is dropped like "ping", and the service keeps
// running.
TEST_F(OperationsSocket, DeeplyNestedTextIsDroppedUnread) {
    auto socket = open(token_for(claims("officer.kim")));
    // Takes the greeting off the queue, so any text seen later would be an answer to the nested
    // documents.
    ASSERT_TRUE(socket->next_text(5s));
    std::string nested;
    // Five bytes per level: 50,000 for the openings, 1 for the value and 10,000 for the closings
    // make 60,001 bytes. The array below is 60,002 bytes and 30,001 levels deep.
    for (int i = 0; i < 10'000; ++i) nested += R"({"a":)";
    nested += "1" + std::string(10'000, '}');
    socket->send_text(nested);
    socket->send_text("[" + std::string(30'000, '[') + std::string(30'000, ']') + "]");
    EXPECT_FALSE(socket->next_text(1s));
    EXPECT_FALSE(socket->wait_for_close(0ms)) << "a text closed the socket";
    EXPECT_EQ(http_get(service_->url("/health")).status, 200);
}

TEST_F(OperationsSocket, TokensNeverReachTheLogs) {
    const std::string token = token_for(claims("officer.kim"));
    {
        auto socket = open(token);
        ASSERT_TRUE(socket->next_text(5s));
    }
    auto refused = open("refused-token-text");
    // The result is not checked; the wait lets the service finish the refusal before its logs are
    // read.
    refused->wait_for_close(5s);
    const std::string log = read_file(*temp_ / "data" / "logs" / "desktop-api.log");
    for (const std::string& secret : {token, std::string("refused-token-text")}) {
        EXPECT_EQ(service_->standard_error().find(secret), std::string::npos);
        EXPECT_EQ(service_->standard_output().find(secret), std::string::npos);
        EXPECT_EQ(log.find(secret), std::string::npos);
    }
    // Guards the searches above: they would also pass if nothing were logged, so the socket's path
    // must appear in the output.
    EXPECT_NE(service_->standard_error().find(kSocketPath), std::string::npos)
        << "the server no longer logs upgrades: this test checks nothing";
}

}  // namespace
}  // namespace teskar::test
