// The tracking rules on a real SQLite file and on the test PostgreSQL server, at
// moments the tests choose.
#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <numbers>
#include <thread>

#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "app/models/user.hpp"
#include "app/services/gps/distance.hpp"
#include "app/services/gps/gps_settings.hpp"
#include "app/services/gps/location_context.hpp"
#include "app/services/gps/location_history.hpp"
#include "app/services/gps/location_list.hpp"
#include "app/services/gps/location_view.hpp"
#include "app/services/gps/tracking_state.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"

namespace teskar::test {
namespace {

using namespace api;
using db::Session;

// The rules take the present moment as an argument, so the tests pass this value and need no
// clock.
const DateTime kNow = *parse_datetime("2025-03-01T12:00:00Z");
constexpr double kGateLatitude = 40.7128;
constexpr double kGateLongitude = -74.0060;

// The latitude north of the gate whose distance is the largest not above `metres`.
double latitude_at_most(double metres) {
    // Turns the distance into an angle on the sphere; 500 m is about 0.0045 degrees. Rounding can
    // put the result a hair too far out, so the loop moves it back towards the gate by one
    // representable double at a time until the measured distance no longer exceeds the target.
    double latitude = kGateLatitude + metres / gps::kEarthRadiusMeters * 180.0 / std::numbers::pi;
    while (gps::distance_m(kGateLatitude, kGateLongitude, latitude, kGateLongitude) > metres)
        latitude = std::nextafter(latitude, kGateLatitude);
    return latitude;
}

// A location that counts as Live at age 0: sharing, with both coordinates, at the gate and on
// duty. Tests change a single thing to reach another state. A negative age puts received_at after
// kNow.
GPSLocation sharing_fix(double age_seconds, std::string officer_status = "Available") {
    GPSLocation location;
    location.username = "kim";
    location.latitude = kGateLatitude;
    location.longitude = kGateLongitude;
    location.sharing_enabled = true;
    location.device_state = "Active";
    location.officer_status = std::move(officer_status);
    location.received_at = kNow.plus_seconds(-age_seconds);
    return location;
}

// The expected values come from the geometry of the sphere and the service's own radius, so they
// hold whichever radius it uses.
TEST(GpsRules, DistanceIsTheHaversineOnTheEarthSphere) {
    // One degree of latitude along a meridian is R·π/180.
    EXPECT_NEAR(gps::distance_m(0, 0, 1, 0), gps::kEarthRadiusMeters * std::numbers::pi / 180,
                1e-6);
    EXPECT_DOUBLE_EQ(gps::distance_m(kGateLatitude, kGateLongitude, kGateLatitude, kGateLongitude),
                     0.0);
    // Antipodes: rounding takes the haversine term just past 1, which is held at 1.
    const double half_circumference = gps::kEarthRadiusMeters * std::numbers::pi;
    // Without the limit of 1, the square root or arcsine would get a value outside its range and
    // the distance would be NaN. The NaN check comes first to name that failure plainly.
    const double antipodal =
        gps::distance_m(kGateLatitude, kGateLongitude, -kGateLatitude, kGateLongitude + 180.0);
    EXPECT_FALSE(std::isnan(antipodal));
    EXPECT_NEAR(antipodal, half_circumference, 1e-3);
    EXPECT_FALSE(std::isnan(gps::distance_m(90, 0, -90, 0)));
}

// Shows which rule wins when several apply: Off Duty, then sharing switched off, then missing
// coordinates, then age. Ages must exceed a limit to count, so 90 s is still Live and 91 s is
// Stale.
TEST(GpsRules, TrackingStateFollowsTheFixedOrderWithStrictAges) {
    const GPSSettings defaults;  // stale 90 s, critical 300 s
    struct Case {
        const char* name;
        GPSLocation location;
        const char* state;
    };
    GPSLocation not_sharing = sharing_fix(0);
    not_sharing.sharing_enabled = false;
    // A copy of the location with sharing off, so the device state alone makes the answer
    // "Permission Denied" and not "Not Sharing".
    GPSLocation denied = not_sharing;
    denied.device_state = "Permission Denied";
    GPSLocation blank_unavailable = sharing_fix(0);
    blank_unavailable.latitude.reset();
    // The spaces and the tab show that the device state is trimmed before it is compared.
    blank_unavailable.device_state = "  Unavailable \t";
    GPSLocation waiting = sharing_fix(0);
    waiting.longitude.reset();
    // Silent for 5000 s, not sharing and without a latitude, so three later rules would fit as
    // well. Off Duty must still win.
    GPSLocation off_duty_silent = sharing_fix(5000, "Off Duty");
    off_duty_silent.sharing_enabled = false;
    off_duty_silent.latitude.reset();
    GPSLocation future = sharing_fix(-30);  // a clock ahead of ours: age 0
    const Case cases[] = {
        {"90 s", sharing_fix(90), "Live"},
        {"91 s", sharing_fix(91), "Stale"},
        {"300 s", sharing_fix(300), "Stale"},
        {"301 s", sharing_fix(301), "Lost"},
        {"off duty with a fresh fix", sharing_fix(0, "Off Duty"), "Off Duty"},
        {"off duty, silent, no fix", off_duty_silent, "Off Duty"},
        {"sharing off, device Active", not_sharing, "Not Sharing"},
        {"sharing off, Permission Denied", denied, "Permission Denied"},
        {"sharing, no latitude, blanks around Unavailable", blank_unavailable, "Unavailable"},
        {"sharing, no longitude", waiting, "Waiting"},
        {"received after now", future, "Live"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gps::derived_state(c.location, defaults, kNow).state, c.state);
    }
    // The age keeps its fraction and is not rounded to whole seconds.
    EXPECT_DOUBLE_EQ(gps::derived_state(sharing_fix(90.5), defaults, kNow).age_seconds, 90.5);
    EXPECT_DOUBLE_EQ(gps::derived_state(future, defaults, kNow).age_seconds, 0.0);
}

// A location can be both late and outside its geofence, so adding up the separate counters would
// count it twice. The attention figure must count locations, not reasons.
TEST(GpsRules, SummaryCountsEachLocationOnceAndOffDutyOnlyInTotal) {
    // Fills only the two fields these summaries depend on and leaves the rest of the view at its
    // defaults.
    const auto located = [](const char* state, bool outside) {
        gps::LocationView view;
        view.tracking.state = state;
        view.outside_geofence = outside;
        return view;
    };
    const auto summary = [](const std::vector<gps::LocationView>& list) {
        return gps::summary_json(gps::gps_summary(list));
    };
    // One location with two reasons for attention: lost and outside_geofence are both 1, and
    // attention is 1 as well.
    EXPECT_EQ(summary({located("Lost", true)}),
              Json::parse(R"({"total":1,"live":0,"stale":0,"lost":1,"not_sharing":0,
                               "outside_geofence":1,"attention":1})"));
    // Waiting, Unavailable, Not Sharing and Permission Denied make up the four under not_sharing.
    // Of the nine, only the Live and the Off Duty location inside their sites need no attention,
    // which leaves seven. Off Duty has no counter of its own, but the one outside its site still
    // counts under outside_geofence and attention.
    EXPECT_EQ(summary({located("Live", false), located("Stale", false), located("Waiting", false),
                       located("Unavailable", false), located("Not Sharing", false),
                       located("Permission Denied", false), located("Off Duty", false),
                       located("Off Duty", true), located("Live", true)}),
              Json::parse(R"({"total":9,"live":2,"stale":1,"lost":0,"not_sharing":4,
                               "outside_geofence":2,"attention":7})"));
    // An empty list still gives all the keys, each with 0.
    EXPECT_EQ(summary({}), Json::parse(R"({"total":0,"live":0,"stale":0,"lost":0,
                                                      "not_sharing":0,"outside_geofence":0,
                                                      "attention":0})"));
}

// Tests the services directly against the database, without routes. Rows are prepared in short
// write sessions that commit at once, so the session under test starts from committed data and
// meets no open transaction of the helpers.
class GpsStore : public BackendDatabaseTest<Schema::AllTables> {
  protected:
    void SetUp() override {
        BackendDatabaseTest::SetUp();
        // The base set-up may leave no database, and write() would then dereference a null
        // pointer.
        if (!database_) return;
        Session session = write();
        for (const char* name : {"kim", "lee"}) {
            User user{.username = name, .password_hash = "unused", .role = "staff"};
            session.add(user);
        }
        session.commit();
    }
    Session write() { return Session(database_->engine()); }
    Session read() { return Session(database_->engine(), db::TransactionMode::Read); }

    void add_site(const std::string& name, std::optional<double> latitude,
                  std::optional<double> longitude, int radius = 500) {
        Session session = write();
        Site site{.name = name,
                  .latitude = latitude,
                  .longitude = longitude,
                  .geofence_radius_m = radius};
        session.add(site);
        session.commit();
    }
    // Adds a new row and never updates one, so a test that needs another status for the same user
    // has to remove the old row first.
    void set_status(const std::string& username, const std::string& status, const std::string& site,
                    const std::string& post = "", const std::string& dispatch = "") {
        Session session = write();
        OfficerStatus row{.username = username,
                          .status = status,
                          .site = site,
                          .post_assignment = post,
                          .current_dispatch_id = dispatch};
        session.add(row);
        session.commit();
    }
    template <class Row>
    void store(Row row) {
        Session session = write();
        session.add(row);
        session.commit();
    }
};

// A read session must still answer with usable settings although it cannot store them, so both the
// defaults and the repair are worked out in memory there. Only a write session brings them into
// the table.
TEST_P(GpsStore, SettingsAreCreatedAndRepairedAndStoredOnlyByAWriteSession) {
    {
        Session reader = read();
        const GPSSettings defaults = gps::get_settings(reader);
        EXPECT_EQ(defaults.stale_after_seconds, 90);
        EXPECT_EQ(defaults.critical_after_seconds, 300);
        EXPECT_TRUE(defaults.enabled);
        EXPECT_EQ(defaults.default_map_style, "satellite");
        EXPECT_EQ(reader.query<GPSSettings>().count(), 0);  // answered, not stored
    }
    struct Case {
        int stale, critical, repaired;
    };
    // A critical value not above the stale one becomes three times the stale value: 120/100 gives
    // 360, and the equal pair 90/90 gives 270. For 3000 the result would be 9000 and is held at
    // 7200. The last pair is valid and stays as it is.
    for (const Case c :
         {Case{120, 100, 360}, Case{3000, 2000, 7200}, Case{90, 90, 270}, Case{90, 300, 300}}) {
        SCOPED_TRACE(std::to_string(c.stale) + "/" + std::to_string(c.critical));
        {
            Session session = write();
            // In the first round there is no row yet and this call creates it; later rounds change
            // the row that is already there.
            GPSSettings row = gps::get_settings(session);  // created
            row.stale_after_seconds = c.stale;
            row.critical_after_seconds = c.critical;
            session.update(row);
            session.commit();
        }
        Session reader = read();
        EXPECT_EQ(gps::get_settings(reader).critical_after_seconds, c.repaired);
        // The table still holds the faulty value, so the repaired answer on the line before was
        // not written by the read session.
        EXPECT_EQ(reader.get<GPSSettings>(std::int64_t{1})->critical_after_seconds, c.critical);
        // Ends the read transaction before the write session starts on the same row.
        reader.commit();
        Session writer = write();
        EXPECT_EQ(gps::get_settings(writer).critical_after_seconds, c.repaired);
        writer.commit();
        // Uses a new session, so it sees the repair only because the writer committed it.
        EXPECT_EQ(read().get<GPSSettings>(std::int64_t{1})->critical_after_seconds, c.repaired);
    }
}

TEST_P(GpsStore, SerialisedLocationHasItsKeysInOrderAndTheGeofenceOnTheRadiusIsInside) {
    add_site("North Gate", kGateLatitude, kGateLongitude, 500);
    // Has a radius but no centre. The radius is still answered, while the distance stays null and
    // the location never counts as outside.
    add_site("Depot", std::nullopt, std::nullopt, 250);
    // The two positions lie only 0.1 m apart on either side of the limit, so the test fails if a
    // fix at the radius is counted as outside.
    const double inside = latitude_at_most(500.0);
    const double outside = latitude_at_most(500.1);
    struct Case {
        const char* name;
        std::string site;
        std::optional<double> latitude;
        Json distance;  // expected, or null
        bool outside_geofence;
        Json site_latitude, radius;
    };
    const Case cases[] = {
        {"500.0 m", "North Gate", inside, 500.0, false, kGateLatitude, 500},
        {"500.1 m", "North Gate", outside, 500.1, true, kGateLatitude, 500},
        {"no fix", "North Gate", std::nullopt, nullptr, false, kGateLatitude, 500},
        {"site without coordinates", "Depot", inside, nullptr, false, nullptr, 250},
        {"unknown site", "Elsewhere", inside, nullptr, false, nullptr, nullptr},
        {"no site", "", inside, nullptr, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_status("kim", "On Patrol", c.site, "Gate 3", "DSP-7");
        GPSLocation location = sharing_fix(10);
        // Only the latitude changes; the longitude stays set. In the "no fix" case, one missing
        // coordinate is thus enough to leave the distance null.
        location.latitude = c.latitude;
        Session session = read();
        const Json out = gps::serialize_location(session, location, GPSSettings{}, kNow);
        std::vector<std::string> keys;
        for (const auto& [key, value] : out.items()) keys.push_back(key);
        // The order is part of what is checked, and it is not alphabetical, so the JSON object has
        // to keep the order in which its keys were added.
        EXPECT_EQ(keys, (std::vector<std::string>{"username",
                                                  "latitude",
                                                  "longitude",
                                                  "accuracy_meters",
                                                  "altitude_meters",
                                                  "speed_mps",
                                                  "heading_degrees",
                                                  "captured_at",
                                                  "received_at",
                                                  "sharing_enabled",
                                                  "device_state",
                                                  "state",
                                                  "error_message",
                                                  "site",
                                                  "officer_status",
                                                  "post_assignment",
                                                  "current_dispatch_id",
                                                  "source",
                                                  "age_seconds",
                                                  "distance_from_site_m",
                                                  "outside_geofence",
                                                  "site_latitude",
                                                  "site_longitude",
                                                  "geofence_radius_m"}));
        if (c.distance.is_null())
            EXPECT_TRUE(out["distance_from_site_m"].is_null());
        else
            EXPECT_NEAR(out["distance_from_site_m"].get<double>(), c.distance.get<double>(), 1e-6);
        EXPECT_EQ(out["outside_geofence"], c.outside_geofence);
        EXPECT_EQ(out["site_latitude"], c.site_latitude);
        EXPECT_EQ(out["geofence_radius_m"], c.radius);
        // The sample location has no site of its own and says "Available", so the values here and
        // below can only come from the status row.
        EXPECT_EQ(out["site"], c.site);
        EXPECT_EQ(out["officer_status"], "On Patrol");
        EXPECT_EQ(out["post_assignment"], "Gate 3");
        EXPECT_EQ(out["current_dispatch_id"], "DSP-7");
        EXPECT_EQ(out["age_seconds"], 10.0);
        EXPECT_EQ(out["received_at"], "2025-03-01T11:59:50Z");
        // Closes the read transaction before the clean-up writes. The status row must go because
        // the next round adds one for the same user.
        session.commit();
        Session cleanup = write();
        cleanup.query<OfficerStatus>().remove_all();
        cleanup.commit();
    }
}

// An hour without a report is far past 300 s, and 1.1 km is far outside the 100 m radius. Age does
// not hide the geofence result: both are shown, and attention counts the location once.
TEST_P(GpsStore, ALostFixOutsideItsSiteIsCountedLostOutsideAndOnce) {
    add_site("North Gate", kGateLatitude, kGateLongitude, 100);
    set_status("kim", "On Patrol", "North Gate");
    GPSLocation far_and_old = sharing_fix(3600);
    far_and_old.latitude = kGateLatitude + 0.01;  // about 1.1 km north
    store(far_and_old);
    Session session = read();
    const Json listed = gps::list_locations(session, kNow);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["state"], "Lost");
    EXPECT_EQ(listed[0]["outside_geofence"], true);
    EXPECT_EQ(gps::summary_json(gps::gps_summary(gps::location_views(session, kNow))),
              Json::parse(R"({"total":1,"live":0,"stale":0,"lost":1,"not_sharing":0,
                               "outside_geofence":1,"attention":1})"));
}

// The location row carries its own copies of site, status and dispatch, and these are used when no
// status row exists. The post has no such copy in the row, so it is answered as an empty text.
TEST_P(GpsStore, WithoutAStatusRowTheStoredCopiesStayAndThePostIsEmpty) {
    GPSLocation location = sharing_fix(0);
    location.site = "Old Yard";
    location.officer_status = "Break";
    location.current_dispatch_id = "DSP-1";
    store(location);
    Session session = read();
    const Json listed = gps::list_locations(session, kNow);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["site"], "Old Yard");
    EXPECT_EQ(listed[0]["officer_status"], "Break");
    EXPECT_EQ(listed[0]["current_dispatch_id"], "DSP-1");
    EXPECT_EQ(listed[0]["post_assignment"], "");
    // There is no site called "Old Yard" in the table, so the name is shown but no coordinates can
    // be looked up.
    EXPECT_TRUE(listed[0]["site_latitude"].is_null());
}

TEST_P(GpsStore, ListingIsByUserNameWithTheContextOfEach) {
    set_status("lee", "Off Duty", "");
    // Stored in reverse order of name, so a listing in order of insertion would fail the checks
    // below.
    for (const char* name : {"lee", "kim"}) {
        GPSLocation location = sharing_fix(0);
        location.username = name;
        store(location);
    }
    Session session = read();
    const Json listed = gps::list_locations(session, kNow);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["username"], "kim");
    EXPECT_EQ(listed[0]["state"], "Live");
    EXPECT_EQ(listed[1]["username"], "lee");
    // Only lee has a status row. The stored copy says "Available", so Off Duty shows that the
    // current status row wins over the copy, while kim keeps the stored value.
    EXPECT_EQ(listed[1]["state"], "Off Duty");
}

TEST_P(GpsStore, AFreshLocationIsNotSharingAndCopiesTheStatusRow) {
    set_status("kim", "Off Duty", "North Gate", "Gate 3", "DSP-9");
    {
        Session session = write();
        // There is no row for lee yet, so this call creates one. Without a status row, the context
        // comes back with no officer.
        const gps::TrackedLocation tracked = gps::ensure_location(session, "lee", kNow);
        EXPECT_EQ(tracked.location.received_at, kNow);
        EXPECT_FALSE(tracked.location.sharing_enabled);
        EXPECT_EQ(tracked.location.device_state, "Waiting");
        EXPECT_EQ(tracked.location.source, "Browser");
        EXPECT_FALSE(tracked.context.officer);
        // The new row has the device state "Waiting", but sharing is off and that decides the
        // state.
        EXPECT_EQ(gps::derived_state(tracked.location, GPSSettings{}, kNow).state, "Not Sharing");
        const gps::TrackedLocation kim = gps::ensure_location(session, "kim", kNow);
        EXPECT_EQ(kim.location.site, "North Gate");
        EXPECT_EQ(gps::derived_state(kim.location, GPSSettings{}, kNow).state, "Off Duty");
        session.commit();
    }
    Session session = read();
    const auto kim = session.get<GPSLocation>(std::string("kim"));
    ASSERT_TRUE(kim);
    EXPECT_EQ(kim->officer_status, "Off Duty");
    EXPECT_EQ(kim->current_dispatch_id, "DSP-9");
    // Two calls, two rows. They are counted in a new session after the commit.
    EXPECT_EQ(session.query<GPSLocation>().count(), 2);
}

TEST_P(GpsStore, TwoSessionsCreatingTheSameLocationLeaveOneRowAndNoError) {
    // On PostgreSQL the second insert waits for the first session and then reads its
    // row; on SQLite the write transactions take turns.
    auto first = std::make_unique<Session>(database_->engine());
    // The row is inserted but not yet committed, so the second session meets a transaction that is
    // still open.
    gps::ensure_location(*first, "kim", kNow);
    // Needs its own thread, because the call blocks until the first session commits further down.
    auto second = std::async(std::launch::async, [&] {
        Session session(database_->engine());
        const gps::TrackedLocation tracked = gps::ensure_location(session, "kim", kNow);
        session.commit();
        return tracked.location.username;
    });
    // The timeout is the expected result: it shows that the second session is really waiting. If
    // it were already finished, the two would not have competed and the test would prove nothing.
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    first->commit();
    EXPECT_EQ(second.get(), "kim");
    EXPECT_EQ(read().query<GPSLocation>().count(), 1);
}

TEST_P(GpsStore, HistoryPointsCopyTheFixAndPruningDeletesByReceivedTime) {
    {
        Session session = write();
        GPSLocation no_fix = sharing_fix(0);
        no_fix.latitude.reset();
        // Without a latitude no point is written and the return value is false. The later count of
        // one point confirms it.
        EXPECT_FALSE(gps::append_history(session, no_fix));
        GPSLocation fix = sharing_fix(0);
        fix.heading_degrees = 360.0;
        fix.source = "Mobile";
        fix.site = "North Gate";
        EXPECT_TRUE(gps::append_history(session, fix));
        session.commit();
    }
    {
        Session session = read();
        const auto points = session.query<GPSHistory>().all();
        ASSERT_EQ(points.size(), 1u);
        EXPECT_GT(points[0].id, 0);
        EXPECT_EQ(points[0].heading_degrees, 360.0);
        EXPECT_EQ(points[0].source, "Mobile");
        EXPECT_EQ(points[0].site, "North Gate");
        EXPECT_EQ(points[0].received_at, kNow);
    }
    // Gives a point of a chosen age, counted back from kNow through received_at, the only time
    // that pruning looks at.
    const auto point_at = [](double seconds_ago, const char* user) {
        GPSHistory point;
        point.username = user;
        point.latitude = kGateLatitude;
        point.longitude = kGateLongitude;
        point.received_at = kNow.plus_seconds(-seconds_ago);
        return point;
    };
    // The default retention is one day, and the points are placed right around it. Both users have
    // a point one second too old, so pruning must not be limited to one user.
    store(point_at(24 * 3600 + 1, "kim"));  // 24 h and 1 s ago: deleted
    store(point_at(24 * 3600 + 1, "lee"));  // of every user
    store(point_at(24 * 3600, "kim"));      // exactly 24 h: kept
    store(point_at(23 * 3600 + 59 * 60, "lee"));
    Session session = write();
    // Returns the number of deleted points: the two that are one second past the limit. The point
    // exactly 24 hours old stays.
    EXPECT_EQ(gps::prune_history(session, GPSSettings{}, kNow), 2);
    session.commit();
    // The three left are the point appended at kNow, the one exactly 24 hours old and the one 23 h
    // 59 min old.
    EXPECT_EQ(read().query<GPSHistory>().count(), 3);
}

TESKAR_ON_BOTH_BACKENDS(Databases, GpsStore);

}  // namespace
}  // namespace teskar::test
