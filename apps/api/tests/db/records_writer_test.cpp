/*
 * Checks how write turns a stored row into the JSON that is sent, guided by a record declaration
 * such as ReportOut or DispatchOut. The rows are built by hand as Json, so no database is opened.
 * Small builders supply complete rows in which only the field under test varies, and the results
 * are compared with literal JSON or with the field list of the declaration itself. Between them
 * the tests cover times, due dates, key order, defaults, nested records, free-form objects and the
 * inputs that make the writer throw.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/schemas/audit.hpp"
#include "app/schemas/auth.hpp"
#include "app/schemas/dashboard.hpp"
#include "app/schemas/dispatch.hpp"
#include "app/schemas/end_of_shift.hpp"
#include "app/schemas/officers.hpp"
#include "app/schemas/reports.hpp"
#include "app/schemas/system.hpp"
#include "app/schemas/users.hpp"
#include "app/schemas/writer.hpp"

namespace teskar::api::schemas {
namespace {

// Names are taken in iteration order, so comparing them with field_names checks the order of the
// keys as well as their presence.
std::vector<std::string> keys(const Json& object) {
    std::vector<std::string> names;
    for (const auto& [name, value] : object.items()) names.push_back(name);
    return names;
}

// Reads the expected names from the declaration, so the list is not repeated in the tests and
// follows the spec when it changes.
std::vector<std::string> field_names(const RecordSpec& spec) {
    std::vector<std::string> names;
    for (const Field& field : spec.fields) names.push_back(field.name);
    return names;
}

// Holds every key the tests need for a successful write. The time is a Json rather than a string
// so that a test can also pass a number in its place.
Json officer_status(const Json& last_updated) {
    return {{"username", "ann"},           {"status", "Available"},     {"site", ""},
            {"post_assignment", ""},       {"current_dispatch_id", ""}, {"note", ""},
            {"last_updated", last_updated}};
}

// A time with an offset is moved to UTC: 16:05:09+02:00 loses two hours and becomes 14:05:09Z. A
// fraction is either dropped, when it is zero, or written with all six digits, so .5 becomes
// .500000.
TEST(RecordWriter, DateTimesFollowTheUtcRule) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2025-03-01 14:05:09.000000", "2025-03-01T14:05:09Z"},  // stored form, zero fraction
        {"2025-03-01 14:05:09.000500", "2025-03-01T14:05:09.000500Z"},
        {"2025-03-01 14:05:09.123456", "2025-03-01T14:05:09.123456Z"},
        {"2025-03-01T14:05:09", "2025-03-01T14:05:09Z"},  // naive is UTC
        {"2025-03-01T16:05:09+02:00", "2025-03-01T14:05:09Z"},
        {"2025-03-01T23:30:00-01:00", "2025-03-02T00:30:00Z"},  // crosses midnight
        {"2025-03-01T14:05:09.5Z", "2025-03-01T14:05:09.500000Z"},
        {"2024-12-31T23:59:59.999999Z", "2024-12-31T23:59:59.999999Z"},
    };
    for (const auto& [stored, sent] : cases) {
        // All cases share one assertion, so the trace is what tells which stored text failed.
        SCOPED_TRACE(stored);
        EXPECT_EQ(write(OfficerStatusOut, officer_status(stored))["last_updated"], sent);
    }
}

// The due date is a Json so that null can be passed too. The risk is the integer 1 on purpose: the
// due date test relies on it to see the change to a float.
Json report_row(const Json& due_date) {
    return {{"report_id", "RPT-20250301-0A1B2C3D"},
            {"occurred_at", nullptr},
            {"submitted_at", "2025-03-01 14:05:09.000000"},
            {"site", "North"},
            {"location_area", ""},
            {"category", ""},
            {"subcategory", ""},
            {"sop", ""},
            {"risk", 1},
            {"comments", "c"},
            {"actions_taken", ""},
            {"people_involved", ""},
            {"notifications", ""},
            {"external_reference", ""},
            {"submitted_by", "ann"},
            {"status", "Open"},
            {"assigned_to", ""},
            {"due_date", due_date},
            {"follow_up_required", false},
            {"email_recipients", Json::array()},
            {"image_names", Json::array()},
            {"last_updated", "2025-03-01 14:05:09.000000"}};
}

// A due date gets neither a Z nor a shift, while submitted_at in the same row does get its Z, so
// the rule belongs to the field and not to the text. Missing seconds are filled in: 09:00 becomes
// 09:00:00.
TEST(RecordWriter, DueDatesKeepTheirWallClockWithoutZone) {
    const std::vector<std::pair<Json, Json>> cases = {
        {"2025-03-01 00:00:00.000000", "2025-03-01T00:00:00"},
        {"2025-03-01 17:30:00.250000", "2025-03-01T17:30:00.250000"},
        {"2025-03-01T09:00", "2025-03-01T09:00:00"},
        {nullptr, nullptr},
    };
    for (const auto& [stored, sent] : cases) {
        SCOPED_TRACE(stored.dump());
        const Json report = write(ReportOut, report_row(stored));
        EXPECT_EQ(report["due_date"], sent);
        EXPECT_EQ(report["submitted_at"], "2025-03-01T14:05:09Z");
        EXPECT_EQ(report["occurred_at"], nullptr);
        // Json compares 1 and 1.0 as equal numbers, so only the dumped text can show that the
        // integer was turned into a float.
        EXPECT_EQ(report["risk"].dump(),
                  "1.0");  // a float column is sent as a number with a fraction
    }
}

// Snapshot rows have their times found by key name. Unlike a declared date-time field, which
// throws on text it cannot read, a listed key here lets empty text, other words, null and numbers
// through unchanged.
TEST(RecordWriter, SnapshotRowsRewriteTheListedKeysOnly) {
    struct Case {
        Json stored;
        Json sent;
    };
    const std::vector<Case> cases = {
        {"2025-03-01T14:05:09", "2025-03-01T14:05:09Z"},
        {"2025-03-01T16:05:09+02:00", "2025-03-01T14:05:09Z"},
        {"2025-03-01T14:05:09Z", "2025-03-01T14:05:09Z"},
        {"2025-03-01T14:05:09.000500", "2025-03-01T14:05:09.000500Z"},
        {"2025-03-01 14:05:09.000000", "2025-03-01T14:05:09Z"},
        {"", ""},
        {"not a time", "not a time"},
        {"Zulu", "Zulu"},
        {nullptr, nullptr},
        {17, 17},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        // One row inside an array. The title holds text shaped like a time under a key that is not
        // listed, so a writer that went by the look of the value would be caught.
        const Json rows = Json::array({{{"dispatch_id", "DSP-1"},
                                        {"completed_at", c.stored},
                                        {"title", "2025-03-01T14:05:09"}}});
        const Json preview = {{"metrics", {{"since", "2025-03-01T14:05:09"}}},
                              {"order_snapshot", rows},
                              {"roster_snapshot", Json::array()}};
        const Json sent = write(EndOfShiftPreviewOut, preview);
        EXPECT_EQ(sent["order_snapshot"][0]["completed_at"], c.sent);
        // Keys outside the list and free-form objects are sent as built.
        EXPECT_EQ(sent["order_snapshot"][0]["title"], "2025-03-01T14:05:09");
        EXPECT_EQ(sent["metrics"]["since"], "2025-03-01T14:05:09");
        EXPECT_EQ(preview["order_snapshot"], rows);  // the source stays as stored
    }
    // All twelve keys, in a roster row.
    Json row = Json::object();
    for (std::string_view key : {"start_at", "end_at", "created_at", "check_in_at", "en_route_at",
                                 "on_scene_at", "cancelled_at", "check_out_at", "completed_at",
                                 "last_updated", "acknowledged_at", "confirmation_at"})
        row[std::string(key)] = "2025-03-01T08:00:00";
    // The cases above fill only the order snapshot, so this call shows that roster rows are
    // rewritten by the same rule.
    const Json sent = write(EndOfShiftPreviewOut, {{"metrics", Json::object()},
                                                   {"order_snapshot", Json::array()},
                                                   {"roster_snapshot", Json::array({row})}});
    for (const auto& [key, value] : sent["roster_snapshot"][0].items())
        EXPECT_EQ(value, "2025-03-01T08:00:00Z") << key;
}

// The row lists the declared fields in reverse and adds password_hash, id and created_at, which
// UserOut does not declare. The output must restore the declared order and leave those three out,
// which keeps the hash from being sent.
TEST(RecordWriter, KeysComeInDeclaredOrderWithDefaultsAndWithoutExtras) {
    const Json row = {{"password_hash", "$argon2id$secret"},
                      {"receive_eos_email", false},
                      {"must_reset_password", true},
                      {"active", true},
                      {"role", "staff"},
                      {"email", ""},
                      {"username", "ann"},
                      {"id", 4},
                      {"created_at", "2025-03-01 14:05:09.000000"}};
    const Json user = write(UserOut, row);
    EXPECT_EQ(
        user.dump(),
        R"({"username":"ann","email":"","role":"staff","active":true,"must_reset_password":true,"receive_eos_email":false})");

    // The row has no token_type, so "bearer" can only come from the default in the declaration.
    EXPECT_EQ(write(TokenResponse, {{"access_token", "abc"}}).dump(),
              R"({"access_token":"abc","token_type":"bearer"})");

    Json order = Json::object();
    // Builds the smallest acceptable row from the spec: defaulted fields are left out so that the
    // writer has to supply them, and the others get a placeholder by type, with "x" for whatever
    // is neither a date-time nor a text list.
    for (const Field& field : DispatchOut.fields) {
        if (field.presence == Presence::Defaulted) continue;
        order[field.name] = field.type == FieldType::DateTime   ? Json("2025-03-01 08:00:00.000000")
                            : field.type == FieldType::TextList ? Json::array()
                                                                : Json("x");
    }
    const Json written = write(DispatchOut, order);
    EXPECT_EQ(keys(written), field_names(DispatchOut));
    EXPECT_EQ(written["escalation_timer"], "Not active");
    EXPECT_EQ(written["escalation_stage"], "");
    // Dumping tells the two zeros apart: elapsed_minutes defaults to a float, threshold_minutes to
    // an integer.
    EXPECT_EQ(written["elapsed_minutes"].dump(), "0.0");
    EXPECT_EQ(written["threshold_minutes"].dump(), "0");
    EXPECT_EQ(written["allowed_next_statuses"], Json::array());
}

TEST(RecordWriter, NestedRecordsAreWrittenByTheirOwnDeclarations) {
    const Json audit_row = {{"id", 1},
                            {"occurred_at", "2025-03-01 14:05:09.000000"},
                            {"entity_type", "dispatch"},
                            {"entity_id", "DSP-1"},
                            {"actor", "ann"},
                            {"action", "Dispatch order created"},
                            {"field", ""},
                            {"old_value", ""},
                            {"new_value", ""},
                            {"note", ""},
                            {"metadata_json", Json::object()}};
    Json order = Json::object();
    // Here nullable is tested before the type, so a nullable time such as acknowledged_at is
    // stored as null, while created_at still gets a readable time.
    for (const Field& field : DispatchOut.fields)
        if (field.presence != Presence::Defaulted)
            order[field.name] = field.nullable ? Json(nullptr)
                                : field.type == FieldType::DateTime
                                    ? Json("2025-03-01 08:00:00.000000")
                                : field.type == FieldType::TextList ? Json::array()
                                                                    : Json("x");
    // The officer is written once on its own and then passed in as part of the detail, so its time
    // already ends in Z and must leave the outer write unchanged.
    const Json officer = write(OfficerStatusOut, officer_status("2025-03-01 09:00:00.000000"));
    const Json detail = write(
        DispatchDetailOut,
        {{"order", order}, {"audit", Json::array({audit_row})}, {"assigned_officer", officer}});
    EXPECT_EQ(detail["order"]["created_at"], "2025-03-01T08:00:00Z");
    EXPECT_EQ(detail["order"]["acknowledged_at"], nullptr);
    EXPECT_EQ(detail["audit"][0]["occurred_at"], "2025-03-01T14:05:09Z");
    EXPECT_EQ(keys(detail["audit"][0]), field_names(AuditEventOut));
    // Neither email_deliveries nor assignment_issues is in the input; both must appear as empty
    // arrays and not be missing.
    EXPECT_EQ(detail["email_deliveries"], Json::array());
    EXPECT_EQ(detail["assigned_officer"]["last_updated"], "2025-03-01T09:00:00Z");
    EXPECT_EQ(detail["assignment_issues"], Json::array());

    // Defaults are filled in at each level: counts is given only total and gets zeros for the
    // rest, and the item is given three keys and gets route "/" and a null occurred_at. The last
    // microsecond of generated_at must survive.
    const Json inbox = write(
        OperationsInboxOut,
        {{"counts", {{"total", 2}}},
         {"items",
          Json::array({{{"kind", "dispatch"}, {"severity", "warning"}, {"title", "New order"}}})},
         {"generated_at", "2025-03-01 14:05:09.000001"}});
    EXPECT_EQ(
        inbox.dump(),
        R"({"counts":{"total":2,"new_dispatch":0,"active_dispatch":0,"escalated_dispatch":0,)"
        R"("active_follow_up":0,"overdue_reports":0,"roster_alerts":0,"gps_alerts":0},)"
        R"("items":[{"kind":"dispatch","severity":"warning","title":"New order","description":"",)"
        R"("entity_id":"","route":"/","occurred_at":null,"status":"","site":""}],)"
        R"("generated_at":"2025-03-01T14:05:09.000001Z"})");
}

TEST(RecordWriter, FreeFormObjectsAreSentAsBuilt) {
    const Json health =
        write(SystemHealthOut, {{"status", "ok"},
                                {"version", "1.0.0"},
                                {"generated_at", "2025-03-01 14:05:09.000000"},
                                {"database", {{"checked_at", "2025-03-01 14:05:09"}}},
                                {"storage", Json::object()},
                                {"backups", Json::object()},
                                {"email", Json::object()},
                                {"counts", {{"users", 3}}}});
    // The stored form, with its space and without a Z, stays as it is because the writer does not
    // look inside a free-form object.
    EXPECT_EQ(health["database"]["checked_at"], "2025-03-01 14:05:09");
    EXPECT_EQ(health["counts"]["users"], 3);
    EXPECT_EQ(health["warnings"], Json::array());
}

// Each of these throws std::logic_error instead of sending a partial record: a required key that
// is absent, text that is no time, a number where a time belongs, an array given to write, and a
// single object given to write_list.
TEST(RecordWriter, MissingRequiredValuesAndUnreadableTimesAreProgrammingErrors) {
    Json incomplete = officer_status("2025-03-01 09:00:00.000000");
    incomplete.erase("status");
    EXPECT_THROW(write(OfficerStatusOut, incomplete), std::logic_error);
    EXPECT_THROW(write(OfficerStatusOut, officer_status("yesterday")), std::logic_error);
    EXPECT_THROW(write(OfficerStatusOut, officer_status(1740837909)), std::logic_error);
    EXPECT_THROW(write(OfficerStatusOut, Json::array()), std::logic_error);
    EXPECT_THROW(write_list(OfficerStatusOut, officer_status("2025-03-01")), std::logic_error);
}

}  // namespace
}  // namespace teskar::api::schemas
