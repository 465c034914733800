// Push-device registration through its routes, in process, on a real SQLite file and
// on the test PostgreSQL server.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/push_device.hpp"
#include "support/backend_fixtures.hpp"
#include "support/test_app.hpp"

namespace teskar::test {
namespace {

using namespace api;
using namespace std::chrono_literals;

// The fixture's clock starts here and moves only when a test advances it, which makes the stored
// times predictable.
const DateTime kStart = *parse_datetime("2025-03-01T12:00:00Z");
const std::string kPhone = "ExponentPushToken[staff-phone-0001]";
const std::string kTablet = "ExponentPushToken[staff-tablet-002]";

// Makes a token fit for a query string: letters, digits and "-" pass, and the rest become a
// percent sign with two hex digits, so "[" turns into "%5B". Without this a leading blank could
// not be sent as part of the token.
std::string percent_encoded(const std::string& text) {
    std::string encoded;
    for (const char ch : text) {
        // The cast matters because std::isalnum is undefined for negative values, which a plain
        // char may hold.
        if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '-') {
            encoded += ch;
        } else {
            // Room for the percent sign, two digits and the terminating zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(ch));
            encoded += hex;
        }
    }
    return encoded;
}

// Each request goes through the app's routes with a token for the named user, and the helpers turn
// the answers into values that are easy to compare. device_rows() bypasses the routes and counts
// in the database, which reveals rows that a user's own list would not show.
class MobileDevices : public SeededAppTest {
  protected:
    MobileDevices() : SeededAppTest(kStart) {}

    http::Reply call(const std::string& method, const std::string& target,
                     const std::string& username, const std::string& body = "") const {
        return app_->call(method, target, app_->token_for(username, username), body);
    }
    Json register_device(const std::string& username, const Json& body) const {
        const auto reply = call("POST", "/api/v1/mobile/devices/register", username, body.dump());
        EXPECT_EQ(reply.status, 200) << reply.body;
        return Json::parse(reply.body);
    }
    // Returns "token:on" or "token:off" for each device in the order the route lists them, so one
    // comparison covers order, ownership and state.
    std::vector<std::string> devices_of(const std::string& username) const {
        std::vector<std::string> listed;
        const auto reply = call("GET", "/api/v1/mobile/devices/me", username);
        EXPECT_EQ(reply.status, 200) << reply.body;
        for (const Json& device : Json::parse(reply.body))
            listed.push_back(device["expo_push_token"].get<std::string>() + ":" +
                             (device["active"].get<bool>() ? "on" : "off"));
        return listed;
    }
    std::int64_t device_rows() const {
        db::Session s(app_->engine(), db::TransactionMode::Read);
        return s.query<PushDevice>().count();
    }
};

TEST_P(MobileDevices, RegistrationTrimsAndFillsDefaultsAndBindsTheCaller) {
    struct Case {
        Json body;
        const char* platform;
        const char* name;
        const char* version;
    };
    // Fields left out and fields holding only blanks end in the same defaults, "ios" and "iPhone".
    // Other values are trimmed, and the platform is also put in lower case, so "  AnDroid "
    // becomes "android".
    const Case cases[] = {
        {{{"expo_push_token", "  " + kPhone + "\t"}}, "ios", "iPhone", ""},
        {{{"expo_push_token", kPhone},
          {"platform", "  AnDroid "},
          {"device_name", " Pixel 8 "},
          {"app_version", " 2.4.1 "}},
         "android",
         "Pixel 8",
         "2.4.1"},
        {{{"expo_push_token", kPhone}, {"platform", "   "}, {"device_name", "  "}},
         "ios",
         "iPhone",
         ""},
    };
    std::int64_t id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.dump());
        const Json device = register_device("staff", c.body);
        EXPECT_EQ(device["expo_push_token"], kPhone);
        EXPECT_EQ(device["username"], "staff");
        EXPECT_EQ(device["platform"], c.platform);
        EXPECT_EQ(device["device_name"], c.name);
        EXPECT_EQ(device["app_version"], c.version);
        EXPECT_EQ(device["active"], true);
        // Zero stands for no id yet: the first registration sets it, and the later ones must
        // return the same id because they send the same token.
        if (id == 0) id = device["id"];
        EXPECT_EQ(device["id"], id);  // the same device every time
    }
    EXPECT_EQ(device_rows(), 1);
}

TEST_P(MobileDevices, TokensAreCountedAfterTrimmingAndOutOfBoundsBodiesAreRefused) {
    const std::string nineteen(19, 'a');
    struct Case {
        std::string token;
        const char* type;
    };
    // The second token is 25 characters as sent, above the minimum of 20, but 19 once trimmed, so
    // it must fail like the first. The third is one over the maximum of 255.
    const Case cases[] = {
        {nineteen, "string_too_short"},
        {"   " + nineteen + "   ", "string_too_short"},  // 25 characters as sent
        {std::string(256, 'a'), "string_too_long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        const auto reply = call("POST", "/api/v1/mobile/devices/register", "staff",
                                Json{{"expo_push_token", c.token}}.dump());
        EXPECT_EQ(reply.status, 422) << reply.body;
        const Json error = Json::parse(reply.body)["detail"][0];
        EXPECT_EQ(error["type"], c.type);
        EXPECT_EQ(error["loc"], Json::parse(R"(["body","expo_push_token"])"));
    }
    // The token is valid here, so the refusal comes from the 31-character platform.
    const auto long_platform =
        call("POST", "/api/v1/mobile/devices/register", "staff",
             Json{{"expo_push_token", kPhone}, {"platform", std::string(31, 'x')}}.dump());
    EXPECT_EQ(long_platform.status, 422);
    // None of the refused bodies may have stored a row; the two accepted registrations below then
    // account for exactly two.
    EXPECT_EQ(device_rows(), 0);
    // Exactly 20 and 255 characters are accepted.
    register_device("staff", {{"expo_push_token", std::string(20, 'b')}});
    register_device("staff", {{"expo_push_token", std::string(255, 'c')}});
    EXPECT_EQ(device_rows(), 2);
}

TEST_P(MobileDevices, ATokenMovesToWhoeverRegistersItAndDeactivationNeedsTheExactToken) {
    register_device("staff", {{"expo_push_token", kPhone}});
    // Without the step both devices would carry the same time, and the expected order, latest
    // registration first, would not be determined.
    app_->clock().advance(1min);
    register_device("staff", {{"expo_push_token", kTablet}});
    EXPECT_EQ(devices_of("staff"), (std::vector<std::string>{kTablet + ":on", kPhone + ":on"}));

    // A shared phone: the supervisor takes the token over.
    app_->clock().advance(1min);
    register_device("supervisor", {{"expo_push_token", kPhone}});
    // The token leaves the first user's list altogether instead of staying there as inactive,
    // since one token belongs to one device row.
    EXPECT_EQ(devices_of("staff"), (std::vector<std::string>{kTablet + ":on"}));
    EXPECT_EQ(devices_of("supervisor"), (std::vector<std::string>{kPhone + ":on"}));

    // The route takes the token from the query, so it is encoded first; a blank in front arrives
    // as "%20" and is still there when the token is compared.
    const auto deactivate = [&](const std::string& username, const std::string& token) {
        return call("DELETE", "/api/v1/mobile/devices/current?token=" + percent_encoded(token),
                    username);
    };
    // Another user's token, or the token with blanks around it: 204, nothing changes.
    EXPECT_EQ(deactivate("staff", kPhone).status, 204);
    // Registration trims its token but deactivation does not, so this one matches no device.
    EXPECT_EQ(deactivate("supervisor", " " + kPhone).status, 204);
    EXPECT_EQ(devices_of("supervisor"), (std::vector<std::string>{kPhone + ":on"}));
    // The third minute since the start, which is where the 12:03 expected below comes from.
    app_->clock().advance(1min);
    const auto done = deactivate("supervisor", kPhone);
    EXPECT_EQ(done.status, 204);
    EXPECT_EQ(done.body, "");
    // Deactivation keeps the row and switches it off, so the device remains in the list.
    EXPECT_EQ(devices_of("supervisor"), (std::vector<std::string>{kPhone + ":off"}));
    {
        db::Session s(app_->engine(), db::TransactionMode::Read);
        const auto row =
            s.query<PushDevice>().where(db::eq(&PushDevice::expo_push_token, kPhone)).first();
        // Deactivating also updates the time last seen: the registration happened at 12:02, the
        // deactivation at 12:03.
        EXPECT_EQ(row->last_seen_at, *parse_datetime("2025-03-01T12:03:00Z"));
    }
    // Registering again reactivates it.
    register_device("supervisor", {{"expo_push_token", kPhone}});
    EXPECT_EQ(devices_of("supervisor"), (std::vector<std::string>{kPhone + ":on"}));

    // The token is required and has length bounds here too: it is missing, too short, or 256
    // characters long.
    for (const std::string& query :
         std::vector<std::string>{"", "?token=short", "?token=" + std::string(256, 'z')}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(call("DELETE", "/api/v1/mobile/devices/current" + query, "staff").status, 422);
    }
}

TEST_P(MobileDevices, TheTestPushAnswersThePushResultAsItIs) {
    const auto test_push = [&](const std::string& username) {
        const auto reply = call("POST", "/api/v1/mobile/devices/test", username);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return Json::parse(reply.body);
    };
    // Having no devices is a normal result with status 200, not an error.
    EXPECT_EQ(test_push("staff"),
              Json::parse(R"({"sent":0,"failed":0,"detail":"No active push devices"})"));
    register_device("staff", {{"expo_push_token", "ExponentPushToken[unit-test-0001]"}});
    register_device("staff", {{"expo_push_token", "ExponentPushToken[unit-test-0002]"}});
    // Compared as text, so the order of the keys is checked along with the values. Both registered
    // devices count as sent.
    EXPECT_EQ(test_push("staff").dump(),
              R"({"sent":2,"failed":0,"detail":"Simulated test delivery"})");
}

// Six threads wait at one gate and then register the same token, two for each of the three users.
// Whoever wins, the losers must also get 200 rather than an error from the collision, and one row
// must remain.
TEST_P(MobileDevices, RacingRegistrationsOfOneTokenLeaveOneDevice) {
    constexpr int kRacers = 6;
    const std::vector<std::string> users{"staff", "supervisor", "manager"};
    std::promise<void> go;
    // A shared future lets all racers wait for one signal; each lambda holds its own copy.
    std::shared_future<void> start = go.get_future().share();
    std::vector<std::future<int>> racers;
    for (int i = 0; i < kRacers; ++i)
        racers.push_back(std::async(std::launch::async, [&, i, start] {
            start.wait();
            return call("POST", "/api/v1/mobile/devices/register", users[i % users.size()],
                        Json{{"expo_push_token", kPhone}}.dump())
                .status;
        }));
    go.set_value();
    // get() waits for the racer to finish, so the rows are counted after the last request has
    // ended.
    for (auto& racer : racers) EXPECT_EQ(racer.get(), 200);
    EXPECT_EQ(device_rows(), 1);
}

// A TEST_P suite needs an instantiation to run; this one supplies the databases named at the top,
// so the tests above must hold on both.
TESKAR_ON_BOTH_BACKENDS(Databases, MobileDevices);

}  // namespace
}  // namespace teskar::test
