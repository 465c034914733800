// The GPS routes of the real teskar-api with a real WebSocket client: the event after
// the commit, disabled tracking, refusals that change nothing, and the scope of
// history and board.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include "app/models/officer_status.hpp"
#include "support/system_fixture.hpp"
#include "support/ws_client.hpp"

namespace teskar::test {
namespace {

using namespace std::chrono_literals;
using api::Json;

// Both coordinates are exact binary fractions, so no rounding creeps in: one test compares the
// stored latitude as the text 40.5, another the answered one as a number.
const Json kFix{{"latitude", 40.5}, {"longitude", -73.25}, {"accuracy_meters", 6}};

Json settings_body(Json extra = Json::object()) {
    Json body{{"enabled", true},
              {"update_interval_seconds", 15},
              {"stale_after_seconds", 90},
              {"critical_after_seconds", 300},
              {"history_retention_days", 1}};
    // update overwrites keys that are already there, so a case names just what differs. Without
    // extras the body keeps stale (90) below critical (300), the order the settings route insists
    // on.
    body.update(extra);
    return body;
}

class GpsServiceRoutes : public ::testing::Test {
  protected:
    // The board test counts on these rows: client later stores a fix and shows as Live, while
    // dispatcher never gets a location and shows as null.
    void SetUp() override {
        // Status rows besides the sample ones: one with a location later, one without.
        for (const char* name : {"client", "dispatcher"}) {
            api::OfficerStatus row{.username = name, .status = "Available"};
            service_.add_row(row);
        }
    }

    // A listener signed in as the dispatcher, past its greeting.
    std::unique_ptr<WsClient> listen(WsClient::TextHandler on_text = {}) {
        const std::string token = api::AccessTokens(shared_signing_key(), 480)
                                      .create("dispatcher", "dispatcher", api::utc_now());
        // The handler is passed in at construction, so it can be called for the greeting as well;
        // a handler has to look at the type of each text.
        auto client = std::make_unique<WsClient>(
            loop_, service_.port(), "/api/v1/ws/operations?token=" + token, std::move(on_text));
        // Taking the greeting off the queue here lets a test compare its first next_text with an
        // event. EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_TRUE(client->next_text(5s));  // "connected"
        return client;
    }
    // Everything a refused request must leave as it was.
    std::string snapshot() const {
        // coalesce is needed because joining NULL with || gives NULL and group_concat skips such a
        // row, so one without a latitude would drop out of the comparison. The highest history id
        // is kept beside the count to reveal a delete paired with an insert. At least one location
        // must be stored, for group_concat over no rows is NULL and would blank the whole text.
        return service_.scalar(
            "SELECT (SELECT group_concat(username || ':' || coalesce(latitude, '') || ':' || "
            "coalesce(heading_degrees, '') || ':' || sharing_enabled || ':' || device_state || ':' "
            "|| received_at, ';') FROM gps_locations) || '|' || "
            "(SELECT COUNT(*) || ':' || coalesce(MAX(id), 0) FROM gps_history) || '|' || "
            "(SELECT enabled || ':' || stale_after_seconds || ':' || critical_after_seconds || ':' "
            "|| default_map_style || ':' || updated_at FROM gps_settings WHERE id = 1) || '|' || "
            "(SELECT COUNT(*) FROM audit_events)");
    }
    std::string last_gps_audit() const {
        return service_.scalar(
            "SELECT entity_id || '|' || actor || '|' || action FROM audit_events WHERE "
            "entity_type = 'gps' ORDER BY id DESC LIMIT 1");
    }

    // Members are destroyed in reverse order, so the loop goes before the service. The listeners
    // are locals of the test bodies and are gone before either.
    SystemService service_;
    WsLoop loop_;
};

// The order is proved from the receiving side: the handler queries the database while the event is
// being delivered. Had the event gone out before the commit, that query would still see the
// earlier state and not 40.5.
TEST_F(GpsServiceRoutes, AFixIsBroadcastAfterItsCommit) {
    // Promise and flag are declared before the listener, whose handler refers to both, so they
    // outlive it. The flag is needed because a second set_value on a promise throws.
    std::promise<std::string> committed_latitude;
    std::once_flag once;
    auto listener = listen([&](const std::string& text) {
        if (Json::parse(text)["type"] != "gps.updated") return;
        // Read on the listener's thread the moment the event arrives.
        std::call_once(once, [&] {
            committed_latitude.set_value(
                service_.scalar("SELECT latitude FROM gps_locations WHERE username = 'staff'"));
        });
    });
    const auto answer = service_.put_json("/gps/me", kFix, "staff");
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(json_of(answer)["state"], "Live");
    auto latitude = committed_latitude.get_future();
    // Waiting with a limit turns a missing event into a failure after five seconds; get alone
    // would block for good.
    ASSERT_EQ(latitude.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(latitude.get(), "40.5");
    // The event is compared as raw text, which fixes the order of its keys as well as their
    // values.
    EXPECT_EQ(listener->next_text(5s),
              R"({"type":"gps.updated","entity_id":"staff","state":"Live"})");
}

TEST_F(GpsServiceRoutes, WithGpsDisabledAShareIsStoredAsUnavailableWithoutHistory) {
    auto listener = listen();
    // This first share must come before GPS is switched off: it leaves one history point and a
    // started entry in the audit, against which the second share is measured.
    ASSERT_EQ(service_.put_json("/gps/me", kFix, "staff").status, 200);
    EXPECT_EQ(last_gps_audit(), "staff|staff|GPS sharing started");
    ASSERT_EQ(service_.put_json("/gps/settings", settings_body({{"enabled", false}})).status, 200);
    const std::string history = service_.scalar("SELECT COUNT(*) FROM gps_history");
    ASSERT_EQ(history, "1");

    // The second fix has other coordinates than kFix, so latitude 41.0 in the answer shows that
    // the new position was taken over although tracking is off.
    const auto answer =
        service_.put_json("/gps/me", {{"latitude", 41.0}, {"longitude", -73.0}}, "staff");
    ASSERT_EQ(answer.status, 200) << answer.body;
    const Json location = json_of(answer);
    EXPECT_EQ(location["state"], "Unavailable");
    EXPECT_EQ(location["sharing_enabled"], false);
    EXPECT_EQ(location["device_state"], "Unavailable");
    EXPECT_EQ(location["error_message"], "Live GPS is disabled in application settings.");
    EXPECT_EQ(location["latitude"], 41.0);  // the coordinates stay stored
    EXPECT_EQ(service_.scalar("SELECT COUNT(*) FROM gps_history"), history);
    EXPECT_EQ(last_gps_audit(), "staff|staff|GPS sharing stopped");
    // The two events are read back to back, so one sent by the settings change between the shares
    // would fail here.
    EXPECT_EQ(listener->next_text(5s),
              R"({"type":"gps.updated","entity_id":"staff","state":"Live"})");
    EXPECT_EQ(listener->next_text(5s),
              R"({"type":"gps.updated","entity_id":"staff","state":"Unavailable"})");
}

TEST_F(GpsServiceRoutes, RefusedRequestsChangeNothingAndSendNothing) {
    ASSERT_EQ(service_.put_json("/gps/me", kFix, "staff").status, 200);
    // Listening starts after the first fix is stored, so that its event is not queued and the
    // check for silence further down can hold.
    auto listener = listen();
    const std::string before = snapshot();
    struct Case {
        const char* name;
        std::string method, path;
        std::optional<Json> body;
        long status;
        Json detail;  // null: a validation list
    };
    // A 422 stands for a value outside its range and a 400 for a broken rule between or within
    // valid values. The last case breaks both, with stale 29 out of range and critical 10 below
    // it, and must answer 422, which shows that ranges are checked first.
    const Case cases[] = {
        {"heading 361", "PUT", "/gps/me",
         Json{{"latitude", 1}, {"longitude", 1}, {"heading_degrees", 361}}, 422, nullptr},
        {"latitude -90.5", "PUT", "/gps/me", Json{{"latitude", -90.5}}, 422, nullptr},
        {"speed below 0", "PUT", "/gps/me", Json{{"speed_mps", -1}}, 422, nullptr},
        {"hours 0", "GET", "/gps/history/staff?hours=0", std::nullopt, 422, nullptr},
        {"stale equal to critical", "PUT", "/gps/settings",
         settings_body({{"stale_after_seconds", 90}, {"critical_after_seconds", 90}}), 400,
         "Critical timeout must be greater than stale timeout"},
        {"hybrid", "PUT", "/gps/settings", settings_body({{"default_map_style", "hybrid"}}), 400,
         "Map style must be satellite or street"},
        {"both 400s: the timeouts first", "PUT", "/gps/settings",
         settings_body({{"critical_after_seconds", 60},
                        {"stale_after_seconds", 60},
                        {"default_map_style", "hybrid"}}),
         400, "Critical timeout must be greater than stale timeout"},
        {"out of range before the 400s", "PUT", "/gps/settings",
         settings_body({{"stale_after_seconds", 29}, {"critical_after_seconds", 10}}), 422,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // History is read as staff, its owner, and the PUT cases go out as manager, so it is the
        // value and not the role that gets refused.
        const auto answer =
            service_.call(c.method, c.path, c.method == "GET" ? "staff" : "manager", c.body);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        const Json detail = json_of(answer)["detail"];
        if (c.detail.is_null())
            EXPECT_TRUE(detail.is_array() && !detail.empty()) << answer.body;
        else
            EXPECT_EQ(detail, c.detail);
        // Comparing inside the loop ties a change to the case named by the trace.
        EXPECT_EQ(snapshot(), before);
    }
    // A refused fix of the staff user itself changes nothing either.
    EXPECT_EQ(service_.put_json("/gps/me", {{"heading_degrees", 361}}, "staff").status, 422);
    EXPECT_EQ(snapshot(), before);
    // This has to stand before the accepted fix below, which would send an event of its own.
    EXPECT_FALSE(listener->next_text(300ms));
    // Both ends of the bounds are accepted.
    EXPECT_EQ(
        service_
            .put_json("/gps/me", {{"latitude", -90}, {"longitude", 180}, {"heading_degrees", 360}},
                      "staff")
            .status,
        200);
    // 720 hours and 5000 rows are the largest values the test expects the route to take.
    EXPECT_EQ(service_.get("/gps/history/staff?hours=720&limit=5000", "staff").status, 200);
}

// Staff and client each store one fix, so a permitted history has exactly one point and a mixed-up
// owner shows in the board rows.
TEST_F(GpsServiceRoutes, HistoryAndBoardOutsideTheCommandRolesAreOnesOwn) {
    ASSERT_EQ(service_.put_json("/gps/me", kFix, "staff").status, 200);
    ASSERT_EQ(service_.put_json("/gps/me", kFix, "client").status, 200);
    struct Case {
        const char* caller;
        const char* owner;
        long status;
    };
    for (const Case c : {Case{"staff", "client", 403}, Case{"client", "staff", 403},
                         Case{"staff", "staff", 200}, Case{"client", "client", 200},
                         Case{"dispatcher", "staff", 200}, Case{"supervisor", "client", 200}}) {
        SCOPED_TRACE(std::string(c.caller) + " reads " + c.owner);
        const auto answer = service_.get(std::string("/gps/history/") + c.owner, c.caller);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        if (c.status == 403)
            EXPECT_EQ(json_of(answer)["detail"], "GPS history outside user scope");
        else
            EXPECT_EQ(json_of(answer).size(), 1u);
    }

    const auto board_of = [&](const char* caller) {
        const auto answer = service_.get("/officers/board", caller);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return json_of(answer);
    };
    for (const char* own : {"staff", "client"}) {
        SCOPED_TRACE(own);
        const Json board = board_of(own);
        // ASSERT guards the indexing below, since reading past the end of a const Json array is
        // undefined.
        ASSERT_EQ(board.size(), 1u);
        EXPECT_EQ(board[0]["username"], own);
        EXPECT_EQ(board[0]["gps"]["latitude"], 40.5);
        EXPECT_EQ(board[0]["gps"]["state"], "Live");
    }
    // The command roles see every status row, each with its location or null.
    const Json board = board_of("supervisor");
    // Flattening a row to name and state lets one comparison check the members, their order by
    // username and the difference between null and a location that is not shared.
    std::vector<std::string> rows;
    for (const Json& row : board)
        rows.push_back(row["username"].get<std::string>() + ":" +
                       (row["gps"].is_null() ? "null" : row["gps"]["state"].get<std::string>()));
    EXPECT_EQ(rows,
              (std::vector<std::string>{"client:Live", "dispatcher:null", "manager:Not Sharing",
                                        "staff:Live", "supervisor:Not Sharing"}));
}

}  // namespace
}  // namespace teskar::test
