#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/errors.hpp"
#include "app/schemas/auth.hpp"
#include "app/schemas/categories.hpp"
#include "app/schemas/dispatch.hpp"
#include "app/schemas/email.hpp"
#include "app/schemas/end_of_shift.hpp"
#include "app/schemas/gps.hpp"
#include "app/schemas/mobile.hpp"
#include "app/schemas/officers.hpp"
#include "app/schemas/preferences.hpp"
#include "app/schemas/reports.hpp"
#include "app/schemas/roster.hpp"
#include "app/schemas/sites.hpp"
#include "app/schemas/sos.hpp"
#include "app/schemas/users.hpp"
#include "app/schemas/validation.hpp"

namespace teskar::api::schemas {
namespace {

// The 422 detail for `body`, or a failure when the record accepts it.
Json refusal(const RecordSpec& spec, const std::string& body) {
    try {
        validate(spec, body);
    } catch (const DomainError& error) {
        EXPECT_EQ(error.kind(), Refusal::Invalid);
        return error.detail();
    }
    ADD_FAILURE() << spec.name << " accepted " << body;
    return Json::array();
}

std::string repeat(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

TEST(RecordValidation, DetailListsEveryErrorInFieldOrderWithAFixedShape) {
    const Json detail = refusal(UserCreate, R"({"password":"short","active":"yes","extra":1})");
    const Json expected = Json::parse(R"([
      {"type":"missing","loc":["body","username"],"msg":"Field required",
       "input":{"password":"short","active":"yes","extra":1}},
      {"type":"string_too_short","loc":["body","password"],
       "msg":"String should have at least 8 characters","input":"short","ctx":{"min_length":8}},
      {"type":"bool_type","loc":["body","active"],"msg":"Input should be a valid boolean","input":"yes"}
    ])");
    EXPECT_EQ(detail.dump(), expected.dump());
}

TEST(RecordValidation, NestingDepthIsCountedOutsideStringsOnly) {
    EXPECT_EQ(json_too_deep_at(repeat("[", 64) + repeat("]", 64)), std::nullopt);
    EXPECT_EQ(json_too_deep_at(repeat("[", 65)), 64u);
    EXPECT_EQ(json_too_deep_at(repeat("[]", 10'000)), std::nullopt);  // wide, not deep
    EXPECT_EQ(json_too_deep_at(R"([")" + repeat("[", 100) + R"("])"), std::nullopt);
    EXPECT_EQ(json_too_deep_at(R"(["\")" + repeat("{", 100) + R"("])"), std::nullopt);
    EXPECT_EQ(json_too_deep_at(R"(["\\")" + repeat("{", 100)), 68u);
    EXPECT_EQ(json_too_deep_at(repeat("]", 100) + repeat("[", 64)), std::nullopt);
}

// Parser messages quote what was read: the detail keeps a bounded part of it.
TEST(RecordValidation, ParserMessagesInTheDetailAreBounded) {
    const std::string huge(1'000'000, '7');
    for (const std::string& body : {R"({"username":)" + huge + "e9999}", R"({"username":")" + huge,
                                    "{\"username\":\"\xff\xfe" + huge}) {
        const Json detail = refusal(LoginRequest, body);
        ASSERT_EQ(detail.size(), 1u);
        EXPECT_EQ(detail[0]["type"], "json_invalid");
        const std::string message = detail[0]["ctx"]["error"];
        EXPECT_LT(message.size(), 1000u) << message.substr(0, 200);
        EXPECT_NO_THROW(detail.dump());  // UTF-8, whatever the body held
    }
}

TEST(RecordValidation, BodiesThatAreNotAJsonObject) {
    struct Case {
        std::string body;
        std::string type;
        Json loc;
    };
    const std::vector<Case> cases = {
        {"", "missing", {"body"}},
        {"  \n", "missing", {"body"}},
        {R"({"username": )", "json_invalid", {"body", 13}},
        {"username=ann", "json_invalid", {"body", 0}},
        {"[1, 2]", "model_attributes_type", {"body"}},
        {"null", "model_attributes_type", {"body"}},
        {R"("text")", "model_attributes_type", {"body"}},
        // Refused before parsing: the 65th opening bracket is where it goes too deep.
        {repeat("[", 100'000), "json_invalid", {"body", 64}},
        {R"({"username":)" + repeat(R"({"a":)", 64), "json_invalid", {"body", 12 + 5 * 63}},
        // No double holds these numbers.
        {R"({"username":1e999,"password":"x"})", "json_invalid", {"body"}},
        {R"({"username":-)" + repeat("9", 400) + R"(,"password":"x"})", "json_invalid", {"body"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const Json detail = refusal(LoginRequest, c.body);
        ASSERT_EQ(detail.size(), 1u);
        EXPECT_EQ(detail[0]["type"], c.type);
        EXPECT_EQ(detail[0]["loc"], c.loc);
        EXPECT_TRUE(detail[0]["msg"].is_string());
    }
}

struct RefusedCase {
    const RecordSpec* spec;
    std::string body;
    std::string type;
    Json loc;
};

TEST(RecordValidation, RefusesBreachesOfTypesBoundsPatternsAndAddresses) {
    const std::vector<RefusedCase> cases = {
        // types
        {&DispatchCreate,
         R"({"site":5,"title":"t","assigned_to":"ann"})",
         "string_type",
         {"body", "site"}},
        {&DispatchCreate,
         R"({"site":"A","title":null,"assigned_to":"ann"})",
         "string_type",
         {"body", "title"}},
        {&SiteCreate, R"({"name":"North","latitude":"north"})", "float_type", {"body", "latitude"}},
        {&SiteCreate,
         R"({"name":"North","geofence_radius_m":"500"})",
         "int_type",
         {"body", "geofence_radius_m"}},
        {&SiteCreate,
         R"({"name":"North","geofence_radius_m":500.5})",
         "int_from_float",
         {"body", "geofence_radius_m"}},
        {&SiteCreate, R"({"name":"North","active":1})", "bool_type", {"body", "active"}},
        {&SiteCreate,
         R"({"name":"North","geofence_radius_m":true})",
         "int_type",
         {"body", "geofence_radius_m"}},
        {&DispatchCreate,
         R"({"site":"A","title":"t","assigned_to":"ann","email_recipients":"a@b.co"})",
         "list_type",
         {"body", "email_recipients"}},
        {&ReportCreate,
         R"({"site":"A","comments":"c","due_date":"tomorrow"})",
         "datetime_parsing",
         {"body", "due_date"}},
        {&ReportCreate,
         R"({"site":"A","comments":"c","occurred_at":1740837909})",
         "datetime_type",
         {"body", "occurred_at"}},
        {&RosterCopyDay,
         R"({"source_date":"2025-03-01T00:00:00","target_date":"2025-03-02"})",
         "date_parsing",
         {"body", "source_date"}},
        {&RosterCopyDay,
         R"({"source_date":"2025-03-01","target_date":"2025-02-30"})",
         "date_parsing",
         {"body", "target_date"}},
        {&DispatchEscalationSettingsUpdate,
         R"({"enabled":true,"watch_percent":80,"critical_multiplier":2,"thresholds":{"Routine":{"acknowledge":2.5}}})",
         "int_from_float",
         {"body", "thresholds", "Routine", "acknowledge"}},
        {&DispatchEscalationSettingsUpdate,
         R"({"enabled":true,"watch_percent":80,"critical_multiplier":2,"thresholds":{"Routine":15}})",
         "dict_type",
         {"body", "thresholds", "Routine"}},
        // lengths, counted in characters
        {&UserCreate,
         R"({"username":"ab","password":"password1"})",
         "string_too_short",
         {"body", "username"}},
        {&UserCreate,
         R"({"username":")" + repeat("a", 81) + R"(","password":"password1"})",
         "string_too_long",
         {"body", "username"}},
        {&UserCreate,
         R"({"username":"ann","password":"seven77"})",
         "string_too_short",
         {"body", "password"}},
        {&UserCreate,
         R"({"username":"ann","password":")" + repeat("p", 201) + R"("})",
         "string_too_long",
         {"body", "password"}},
        {&PushDeviceCreate,
         R"({"expo_push_token":")" + repeat("t", 19) + R"("})",
         "string_too_short",
         {"body", "expo_push_token"}},
        {&EmergencyCreate,
         R"({"note":")" + repeat("n", 2001) + R"("})",
         "string_too_long",
         {"body", "note"}},
        {&SiteCreate,
         R"({"name":")" + repeat("é", 161) + R"("})",
         "string_too_long",
         {"body", "name"}},
        // column lengths bound every stored text, also where the table is the only limit
        {&DispatchCreate,
         R"({"site":"A","title":")" + repeat("t", 256) + R"(","assigned_to":"ann"})",
         "string_too_long",
         {"body", "title"}},
        {&DispatchUpdate,
         R"({"priority":")" + repeat("p", 31) + R"("})",
         "string_too_long",
         {"body", "priority"}},
        {&SiteUpdate,
         R"({"name":")" + repeat("s", 161) + R"("})",
         "string_too_long",
         {"body", "name"}},
        {&ShiftBulkCreate,
         R"({"start_at":"2025-03-01T08:00","end_at":"2025-03-01T16:00","usernames":["ann",")" +
             repeat("u", 81) + R"("],"site":"A"})",
         "string_too_long",
         {"body", "usernames", 1}},
        // patterns must match the whole text
        {&UserCreate,
         R"({"username":"ann smith","password":"password1"})",
         "string_pattern_mismatch",
         {"body", "username"}},
        {&UserPreferenceUpdate,
         R"({"theme":"dark"})",
         "string_pattern_mismatch",
         {"body", "theme"}},
        {&UserPreferenceUpdate,
         R"({"theme":"nightday"})",
         "string_pattern_mismatch",
         {"body", "theme"}},
        {&UserPreferenceUpdate,
         R"({"language":"pt"})",
         "string_pattern_mismatch",
         {"body", "language"}},
        {&UserPreferenceUpdate,
         R"({"language":"en\\n"})",
         "string_pattern_mismatch",
         {"body", "language"}},
        {&EmailSettingsUpdate,
         R"({"security":"TLS"})",
         "string_pattern_mismatch",
         {"body", "security"}},
        {&EndOfShiftReview,
         R"({"status":"Approved"})",
         "string_pattern_mismatch",
         {"body", "status"}},
        // inclusive numeric bounds, one step outside
        {&SiteCreate,
         R"({"name":"North","geofence_radius_m":24})",
         "greater_than_equal",
         {"body", "geofence_radius_m"}},
        {&SiteCreate,
         R"({"name":"North","geofence_radius_m":25001})",
         "less_than_equal",
         {"body", "geofence_radius_m"}},
        {&SiteCreate,
         R"({"name":"North","latitude":-90.0001})",
         "greater_than_equal",
         {"body", "latitude"}},
        {&EmailSettingsUpdate, R"({"smtp_port":0})", "greater_than_equal", {"body", "smtp_port"}},
        {&EmailSettingsUpdate, R"({"smtp_port":65536})", "less_than_equal", {"body", "smtp_port"}},
        {&GPSUpdate,
         R"({"heading_degrees":360.5})",
         "less_than_equal",
         {"body", "heading_degrees"}},
        {&GPSUpdate, R"({"speed_mps":-1})", "greater_than_equal", {"body", "speed_mps"}},
        {&EmergencyCreate,
         R"({"accuracy_meters":100001})",
         "less_than_equal",
         {"body", "accuracy_meters"}},
        {&CategoryCreate,
         R"({"category":"Theft","default_risk":0.5})",
         "greater_than_equal",
         {"body", "default_risk"}},
        {&DispatchEscalationSettingsUpdate,
         R"({"enabled":true,"watch_percent":100,"critical_multiplier":2,"thresholds":{}})",
         "less_than_equal",
         {"body", "watch_percent"}},
        {&DispatchEscalationSettingsUpdate,
         R"({"enabled":true,"watch_percent":80,"critical_multiplier":1.05,"thresholds":{}})",
         "greater_than_equal",
         {"body", "critical_multiplier"}},
        {&GPSSettingsUpdate,
         R"({"enabled":true,"update_interval_seconds":9,"stale_after_seconds":90,"critical_after_seconds":300,"history_retention_days":1})",
         "greater_than_equal",
         {"body", "update_interval_seconds"}},
        {&RosterSettingsUpdate,
         R"({"early_check_in_minutes":721,"late_grace_minutes":10,"upcoming_confirmation_hours":24})",
         "less_than_equal",
         {"body", "early_check_in_minutes"}},
        {&PostCreate,
         R"({"site":"A","post_name":"Gate","minimum_staff":101})",
         "less_than_equal",
         {"body", "minimum_staff"}},
        // e-mail syntax; one bad address refuses the whole list
        {&EmailTestRequest,
         R"({"recipient":"ops.example.com"})",
         "value_error",
         {"body", "recipient"}},
        {&EmailTestRequest,
         R"({"recipient":"ops@localhost"})",
         "value_error",
         {"body", "recipient"}},
        {&EmailTestRequest,
         R"({"recipient":"ops@@example.com"})",
         "value_error",
         {"body", "recipient"}},
        {&EmailTestRequest,
         R"({"recipient":"a..b@example.com"})",
         "value_error",
         {"body", "recipient"}},
        {&EmailTestRequest,
         R"({"recipient":"ops@-example.com"})",
         "value_error",
         {"body", "recipient"}},
        {&EmailTestRequest,
         R"({"recipient":"ops@example.123"})",
         "value_error",
         {"body", "recipient"}},
        {&EmailTestRequest,
         R"({"recipient":"o ps@example.com"})",
         "value_error",
         {"body", "recipient"}},
        {&EmailSettingsUpdate,
         R"({"report_recipients":["ops@example.com","nobody"]})",
         "value_error",
         {"body", "report_recipients", 1}},
        // lists
        {&ShiftBulkCreate,
         R"({"start_at":"2025-03-01T08:00","end_at":"2025-03-01T16:00","usernames":[],"site":"A"})",
         "too_short",
         {"body", "usernames"}},
        {&ShiftBulkCreate,
         R"({"start_at":"2025-03-01T08:00","end_at":"2025-03-01T16:00","usernames":["ann",7],"site":"A"})",
         "string_type",
         {"body", "usernames", 1}},
        // required fields
        {&ShiftCreate,
         R"({"end_at":"2025-03-01T16:00","username":"ann","site":"A"})",
         "missing",
         {"body", "start_at"}},
        {&GPSSettingsUpdate,
         R"({"enabled":true,"update_interval_seconds":15,"stale_after_seconds":90,"critical_after_seconds":300})",
         "missing",
         {"body", "history_retention_days"}},
        {&OfficerStatusUpdate, R"({"site":"A"})", "missing", {"body", "status"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec->name + " " + c.body.substr(0, 120));
        const Json detail = refusal(*c.spec, c.body);
        ASSERT_EQ(detail.size(), 1u) << detail.dump();
        EXPECT_EQ(detail[0]["type"], c.type) << detail.dump();
        EXPECT_EQ(detail[0]["loc"], c.loc) << detail.dump();
    }
}

TEST(RecordValidation, ListsBeyondTheirLongestAreRefusedWithTheirCounts) {
    static const RecordSpec pair{"Pair", {text_list("names").items(1, 2)}};
    EXPECT_EQ(validate(pair, R"({"names":["a","b"]})").value("names"), Json({"a", "b"}));
    EXPECT_EQ(refusal(pair, R"({"names":["a","b","c"]})"), Json::parse(R"([{"type":"too_long",
        "loc":["body","names"],"msg":"List should have at most 2 items after validation, not 3",
        "input":["a","b","c"],"ctx":{"field_type":"List","max_length":2,"actual_length":3}}])"));
}

TEST(RecordValidation, AcceptsValuesOnTheirInclusiveBounds) {
    struct Case {
        const RecordSpec* spec;
        std::string body;
    };
    const std::vector<Case> cases = {
        {&UserCreate, R"({"username":"a.b","password":"eight888"})"},
        {&UserCreate, R"({"username":"Ann_Smith-2.x","password":")" + repeat("p", 200) + R"("})"},
        {&UserCreate, R"({"username":")" + repeat("a", 80) + R"(","password":"eight888"})"},
        // "text (any)": an address field that is no address passes the record
        {&UserCreate, R"({"username":"ann","password":"eight888","email":"not an address"})"},
        {&SiteCreate, R"({"name":"No","geofence_radius_m":25,"latitude":-90,"longitude":180})"},
        {&SiteCreate, R"({"name":")" + repeat("é", 160) +
                          R"(","geofence_radius_m":25000,"latitude":90,"longitude":-180})"},
        {&SiteCreate, R"({"name":"North","geofence_radius_m":500.0})"},
        {&SiteUpdate, R"({"name":""})"},
        {&CategoryCreate, R"({"category":"Th","default_risk":1})"},
        {&CategoryCreate,
         R"({"category":"Theft","default_risk":5.0,"subcategory":")" + repeat("s", 160) + R"("})"},
        {&GPSUpdate, R"({"heading_degrees":360,"speed_mps":0,"accuracy_meters":0})"},
        {&GPSUpdate, R"({"heading_degrees":0,"latitude":-90})"},
        {&EmergencyCreate, R"({"accuracy_meters":100000,"note":")" + repeat("n", 2000) + R"("})"},
        {&PushDeviceCreate, R"({"expo_push_token":")" + repeat("t", 20) + R"("})"},
        {&PushDeviceCreate, R"({"expo_push_token":")" + repeat("t", 255) + R"("})"},
        {&DispatchEscalationSettingsUpdate,
         R"({"enabled":false,"watch_percent":0,"critical_multiplier":1.1,"thresholds":{"Routine":{"acknowledge":15,"arrive":60.0}}})"},
        {&DispatchEscalationSettingsUpdate,
         R"({"enabled":true,"watch_percent":99,"critical_multiplier":10,"thresholds":{}})"},
        {&EmailSettingsUpdate,
         R"({"smtp_port":1,"security":"None","report_recipients":["ops@example.com","Jane.Doe+night@mail.example.co.uk"]})"},
        {&EmailSettingsUpdate, R"({"smtp_port":65535,"security":"SSL"})"},
        {&EmailTestRequest, R"({"recipient":"dörte@bücher.example"})"},
        {&EndOfShiftReview, R"({"status":"Returned"})"},
        {&RosterCopyDay, R"({"source_date":"2024-02-29","target_date":"2025-03-01"})"},
        {&RosterSettingsUpdate,
         R"({"early_check_in_minutes":0,"late_grace_minutes":120,"upcoming_confirmation_hours":1})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec->name + " " + c.body.substr(0, 120));
        EXPECT_NO_THROW(validate(*c.spec, c.body));
    }
}

TEST(RecordValidation, LeftOutFieldsTakeTheirDefaultsAndUnknownKeysAreIgnored) {
    const Record preferences =
        validate(UserPreferenceUpdate, R"({"colour":"red","language":"de"})");
    EXPECT_EQ(
        preferences.values().dump(),
        R"({"theme":"night","language":"de","timezone":"America/New_York","compact_mode":false,"receive_eos_email":false})");
    EXPECT_TRUE(preferences.has("language"));
    EXPECT_FALSE(preferences.has("theme"));
    EXPECT_THROW(preferences.has("colour"), std::logic_error);

    const Record gps = validate(GPSUpdate, "{}");
    EXPECT_TRUE(gps.boolean("sharing_enabled"));
    EXPECT_EQ(gps.text("device_state"), "Active");
    EXPECT_EQ(gps.text("source"), "Browser");
    EXPECT_TRUE(gps.is_null("latitude"));
    EXPECT_EQ(gps.optional_number("latitude"), std::nullopt);
    EXPECT_EQ(gps.optional_datetime("captured_at"), std::nullopt);
    EXPECT_THROW(gps.number("latitude"), std::logic_error);

    const Record email = validate(EmailSettingsUpdate, "{}");
    EXPECT_EQ(email.integer("smtp_port"), 587);
    EXPECT_EQ(email.text("sender_name"), "Y.M.I.R. FOLM");
    EXPECT_TRUE(email.texts("report_recipients").empty());
    EXPECT_EQ(email.optional_text("smtp_password"), std::nullopt);
}

TEST(RecordValidation, UpdateRecordsKeepOnlyWhatTheBodySent) {
    const Record site =
        validate(SiteUpdate, R"({"name":"","latitude":null,"geofence_radius_m":30.0})");
    EXPECT_EQ(site.values().dump(), R"({"name":"","latitude":null,"geofence_radius_m":30})");
    EXPECT_TRUE(site.has("name"));
    EXPECT_EQ(site.text("name"), "");
    EXPECT_TRUE(site.has("latitude"));  // null counts as present
    EXPECT_TRUE(site.is_null("latitude"));
    EXPECT_EQ(site.optional_number("latitude"), std::nullopt);
    EXPECT_EQ(site.integer("geofence_radius_m"), 30);
    EXPECT_FALSE(site.has("active"));
    EXPECT_EQ(site.optional_boolean("active"), std::nullopt);
    EXPECT_THROW(site.boolean("active"), std::logic_error);

    const Record report = validate(ReportUpdate, R"({"status":"Resolved"})");
    EXPECT_EQ(report.values().dump(), R"({"status":"Resolved","review_note":""})");
    EXPECT_FALSE(report.has("review_note"));
}

TEST(RecordValidation, DateTimesKeepTheirTextAndReadAsUtc) {
    const Record shift = validate(
        ShiftCreate, R"({"start_at":"2025-03-01T08:00","end_at":"2025-03-01T16:05:09.5+02:00",)"
                     R"("username":"ann","site":"North"})");
    EXPECT_EQ(shift.text("start_at"), "2025-03-01T08:00");
    EXPECT_EQ(to_storage_text(shift.datetime("start_at")), "2025-03-01 08:00:00.000000");
    EXPECT_EQ(to_storage_text(shift.datetime("end_at")), "2025-03-01 14:05:09.500000");
    EXPECT_EQ(shift.text("shift_role"), "Security Officer");

    const Record copy =
        validate(RosterCopyDay, R"({"source_date":"2024-02-29","target_date":"2025-03-01"})");
    EXPECT_EQ(copy.date("source_date"),
              std::chrono::year_month_day(std::chrono::year(2024), std::chrono::February,
                                          std::chrono::day(29)));
}

TEST(RecordValidation, MinutesTablesComeBackAsWholeNumbers) {
    const Record settings = validate(
        DispatchEscalationSettingsUpdate,
        R"({"enabled":true,"watch_percent":80,"critical_multiplier":2,"thresholds":{"Urgent":{"acknowledge":5.0,"arrive":20},"Routine":{}}})");
    EXPECT_EQ(settings.value("thresholds").dump(),
              R"({"Urgent":{"acknowledge":5,"arrive":20},"Routine":{}})");
    EXPECT_EQ(settings.number("critical_multiplier"), 2.0);
}

}  // namespace
}  // namespace teskar::api::schemas
