/*
 * Fixes the exact JSON text of the realtime events. A table pairs the result of each event
 * function with the frame expected from it, and one loop compares the two and then checks that no
 * value is nested. The functions are called directly, so neither a socket nor a database takes
 * part.
 */
#include "app/events/realtime_events.hpp"

#include <gtest/gtest.h>

namespace teskar::test {
namespace {

namespace events = api::events;

// Clients read these frames as they are: names, key order and flat values are the
// contract with the web interface.
TEST(RealtimeEvents, EveryEventHasItsKeysInOrderWithTypeFirst) {
    // Filled by position, so a reordered field shows up as a value under the wrong key. The empty
    // dispatch id and the missing longitude cover two different cases: the first stays an empty
    // string, the second becomes null, and neither key is dropped.
    events::SosActivation sos{"SOS-1",      "officer.kim", "Active", "2026-05-01T10:00:00+00:00",
                              "North Gate", "Post 4",      "",       40.5,
                              std::nullopt, 12.0,          "help"};
    // An event function is tested only if it has a row here, so a new one needs its own. Counts
    // are expected as bare numbers, such as 5, and not as strings.
    const std::vector<std::pair<api::Json, std::string>> cases = {
        {events::connected("kim"), R"({"type":"connected","username":"kim"})"},
        {events::dispatch_created("DSP-1", "kim"),
         R"({"type":"dispatch.created","entity_id":"DSP-1","assigned_to":"kim"})"},
        {events::dispatch_updated("DSP-1", "On Scene"),
         R"({"type":"dispatch.updated","entity_id":"DSP-1","status":"On Scene"})"},
        {events::dispatch_escalation_acknowledged("DSP-1"),
         R"({"type":"dispatch.escalation_acknowledged","entity_id":"DSP-1"})"},
        {events::officer_status("kim", "Available"),
         R"({"type":"officer.status","entity_id":"kim","status":"Available"})"},
        {events::gps_updated("kim", "live"),
         R"({"type":"gps.updated","entity_id":"kim","state":"live"})"},
        {events::sos_activated(sos),
         R"({"type":"sos.activated","entity_id":"SOS-1","username":"officer.kim","status":"Active",)"
         R"("created_at":"2026-05-01T10:00:00+00:00","site":"North Gate","post_assignment":"Post 4",)"
         R"("current_dispatch_id":"","latitude":40.5,"longitude":null,"accuracy_meters":12.0,"note":"help"})"},
        {events::sos_acknowledged("SOS-1"), R"({"type":"sos.acknowledged","entity_id":"SOS-1"})"},
        {events::sos_resolved("SOS-1"), R"({"type":"sos.resolved","entity_id":"SOS-1"})"},
        {events::sos_cancelled("SOS-1"), R"({"type":"sos.cancelled","entity_id":"SOS-1"})"},
        {events::roster_post("PST-1", events::kPostDeactivated),
         R"({"type":"roster.post","entity_id":"PST-1","action":"deactivated"})"},
        {events::roster_updated("SHF-1", "Checked In"),
         R"({"type":"roster.updated","entity_id":"SHF-1","status":"Checked In"})"},
        {events::roster_bulk(5, "Scheduled"),
         R"({"type":"roster.bulk","count":5,"status":"Scheduled"})"},
        {events::roster_copy(3, "2026-05-02"),
         R"({"type":"roster.copy","count":3,"target_date":"2026-05-02"})"},
        {events::end_of_shift_created("EOS-1"),
         R"({"type":"end-of-shift.created","entity_id":"EOS-1"})"},
        {events::end_of_shift_reviewed("EOS-1"),
         R"({"type":"end-of-shift.reviewed","entity_id":"EOS-1"})"},
        {events::end_of_shift_email("EOS-1"),
         R"({"type":"end-of-shift.email","entity_id":"EOS-1"})"},
        {events::report_created("RPT-1"), R"({"type":"report.created","entity_id":"RPT-1"})"},
        {events::report_updated("RPT-1"), R"({"type":"report.updated","entity_id":"RPT-1"})"},
        {events::report_followup("RPT-1"), R"({"type":"report.followup","entity_id":"RPT-1"})"},
        {events::report_evidence("RPT-1"), R"({"type":"report.evidence","entity_id":"RPT-1"})"},
    };
    for (const auto& [event, expected] : cases) {
        SCOPED_TRACE(expected);
        // Comparing text instead of JSON values makes key order count: "type" before "entity_id"
        // holds only while Json keeps insertion order, since sorted keys would swap them.
        EXPECT_EQ(event.dump(), expected);
        // Structured means an object or an array; strings, numbers and the null longitude pass.
        for (const auto& [key, value] : event.items()) EXPECT_FALSE(value.is_structured()) << key;
    }
}

}  // namespace
}  // namespace teskar::test
