/*
 * Checks how a moment is rendered for people: local time cut to the minute, followed by the zone's
 * abbreviation, with New York taking over when a zone name cannot be used. One test hands zone
 * names straight to display_zone; the other stores users and preference rows and lets the lookup
 * by username pick the zone. Both pass the zone on to time_for_people and compare the finished
 * text. The user test runs against a database and must commit its rows before the lookups it makes
 * through the same session.
 */
#include "app/services/people_time.hpp"

#include <gtest/gtest.h>

#include "app/db/schema.hpp"
#include "app/models/user.hpp"
#include "app/models/user_preference.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"

namespace teskar::test {
namespace {

using namespace api;

// The parse result is dereferenced unchecked, so the text must be one that parse_datetime accepts.
DateTime at(const char* text) { return *parse_datetime(text); }

TEST(PeopleTime, ShowsTheMomentInTheNamedZoneElseNewYork) {
    struct Case {
        const char* zone;
        const char* moment;
        const char* shown;
    };
    // Seconds are cut, not rounded: 14:05:59.999Z shows as 09:05. The two March 8 rows sit on
    // either side of the change to summer time, so one minute after 01:59 EST comes 03:00 EDT.
    // Dubai has no lettered abbreviation and shows its offset. Zone names are case-sensitive, so
    // "europe/berlin" falls back to New York like an unknown name.
    const std::vector<Case> cases = {
        {"Europe/Berlin", "2026-01-15T12:00:00Z", "2026-01-15 13:00 CET"},
        {"Europe/Berlin", "2026-07-15T12:00:00Z", "2026-07-15 14:00 CEST"},
        {"America/New_York", "2026-03-01T14:05:59.999Z", "2026-03-01 09:05 EST"},
        {"America/New_York", "2026-03-08T06:59:00Z", "2026-03-08 01:59 EST"},
        {"America/New_York", "2026-03-08T07:00:00Z", "2026-03-08 03:00 EDT"},
        {"Asia/Dubai", "2026-01-01T00:00:00Z", "2026-01-01 04:00 +04"},
        {"UTC", "2026-01-01T23:59:00Z", "2026-01-01 23:59 UTC"},
        {"Asia/Tokyo", "2025-12-31T15:30:00Z", "2026-01-01 00:30 JST"},
        {"", "2026-01-15T12:00:00Z", "2026-01-15 07:00 EST"},
        {"Mars/Olympus_Mons", "2026-07-15T12:00:00Z", "2026-07-15 08:00 EDT"},
        {"europe/berlin", "2026-07-15T12:00:00Z", "2026-07-15 08:00 EDT"},
        {"../../etc/passwd", "2026-01-15T12:00:00Z", "2026-01-15 07:00 EST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.moment);
        EXPECT_EQ(time_for_people(at(c.moment), display_zone(c.zone)), c.shown);
    }
    EXPECT_EQ(time_for_people(at("2026-01-15T12:00:00Z"), DisplayZone::utc()),
              "2026-01-15 12:00 UTC");
}

class PeopleTimeOfUsers : public BackendDatabaseTest<Schema::AllTables> {};

TEST_P(PeopleTimeOfUsers, ComeFromTheirPreferenceRowWithNewYorkForAnythingMissing) {
    db::Session session(database_->engine());
    for (const char* name : {"berlin", "blank", "unknown", "norow"}) {
        User user{.username = name, .password_hash = "x", .role = "staff"};
        session.add(user);
    }
    for (const auto& [name, zone] : std::vector<std::pair<const char*, const char*>>{
             {"berlin", "Europe/Berlin"}, {"blank", ""}, {"unknown", "Nowhere/Land"}}) {
        // "norow" is left out here on purpose: it is a user without a preference row, a different
        // case from "blank", whose row holds an empty zone.
        UserPreference preference{.username = name, .timezone = zone};
        session.add(preference);
    }
    session.commit();

    const DateTime winter = at("2026-01-15T12:00:00Z");
    EXPECT_EQ(time_for_people(winter, user_display_zone(session, "berlin")),
              "2026-01-15 13:00 CET");
    EXPECT_EQ(user_timezone_name(session, "berlin"), "Europe/Berlin");
    // The empty string is not a stored user at all and must still give a usable zone.
    for (const char* name : {"blank", "unknown", "norow", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(time_for_people(winter, user_display_zone(session, name)),
                  "2026-01-15 07:00 EST");
        // The name returned is the zone in effect, not the stored text: for "unknown" it is New
        // York although the row says Nowhere/Land.
        EXPECT_EQ(user_timezone_name(session, name), "America/New_York");
    }
}

TESKAR_ON_BOTH_BACKENDS(Backends, PeopleTimeOfUsers);

}  // namespace
}  // namespace teskar::test
