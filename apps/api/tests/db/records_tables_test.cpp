// Records against the table declarations they mirror, and answers filled from stored rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/errors.hpp"
#include "app/schemas/audit.hpp"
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
#include "app/schemas/row_writer.hpp"
#include "app/schemas/sites.hpp"
#include "app/schemas/sos.hpp"
#include "app/schemas/users.hpp"
#include "app/schemas/validation.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_all_models.hpp"
#include "support/db_test_database.hpp"

namespace teskar::test {
namespace {

using namespace api;
using db::ColumnKind;
using schemas::Field;
using schemas::FieldType;
using schemas::RecordSpec;

// The column kinds a field of this type is written from.
bool fits(FieldType type, ColumnKind kind) {
    switch (type) {
        case FieldType::Text:
            return kind == ColumnKind::Text || kind == ColumnKind::LongText;
        case FieldType::Integer:
            return kind == ColumnKind::Integer;
        case FieldType::Number:
            return kind == ColumnKind::Float;
        case FieldType::Boolean:
            return kind == ColumnKind::Boolean;
        case FieldType::DateTime:
        case FieldType::DueDate:
            return kind == ColumnKind::DateTime;
        case FieldType::TextList:
        case FieldType::Object:
        case FieldType::Snapshot:
            return kind == ColumnKind::Json;
        default:
            return false;
    }
}

struct RowRecord {
    const RecordSpec* spec;
    const db::TableInfo* table;
    std::size_t added_fields;  // computed fields after the columns
};

template <class Row>
const db::TableInfo* info() {
    return &Row::table().info();
}

TEST(RecordTables, AnswerRecordsHoldEveryColumnInTableOrderWithItsType) {
    const std::vector<RowRecord> cases = {
        {&schemas::AuditEventOut, info<AuditEvent>(), 0},
        {&schemas::SiteOut, info<Site>(), 0},
        {&schemas::CategoryOut, info<CategoryDefinition>(), 0},
        {&schemas::EmailSettingsOut, info<EmailSettings>(), 1},
        {&schemas::DispatchOut, info<DispatchOrder>(), 5},
        {&schemas::DispatchEmailDeliveryOut, info<DispatchEmailDelivery>(), 0},
        {&schemas::DispatchEscalationSettingsOut, info<DispatchEscalationSettings>(), 0},
        {&schemas::OfficerStatusOut, info<OfficerStatus>(), 0},
        {&schemas::GPSHistoryOut, info<GPSHistory>(), 0},
        {&schemas::GPSSettingsOut, info<GPSSettings>(), 0},
        {&schemas::PushDeviceOut, info<PushDevice>(), 0},
        {&schemas::EmergencyOut, info<EmergencyEvent>(), 0},
        {&schemas::ReportOut, info<Report>(), 0},
        {&schemas::EvidenceOut, info<ReportPhoto>(), 0},
        {&schemas::FollowUpOut, info<ReportFollowUp>(), 0},
        {&schemas::EmailDeliveryOut, info<EmailDelivery>(), 0},
        {&schemas::PostOut, info<Post>(), 0},
        {&schemas::ShiftOut, info<Shift>(), 8},
        {&schemas::RosterSettingsOut, info<RosterSettings>(), 0},
        {&schemas::EndOfShiftOut, info<EndOfShift>(), 0},
        {&schemas::EndOfShiftEmailDeliveryOut, info<EndOfShiftEmailDelivery>(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spec->name);
        ASSERT_EQ(c.spec->fields.size(), c.table->columns.size() + c.added_fields);
        for (std::size_t i = 0; i < c.table->columns.size(); ++i) {
            const Field& field = c.spec->fields[i];
            const db::ColumnInfo& column = c.table->columns[i];
            EXPECT_EQ(field.name, column.name);
            EXPECT_TRUE(fits(field.type, column.type.kind)) << field.name;
            EXPECT_EQ(field.nullable, column.nullable) << field.name;
        }
    }
}

// A record's field that is stored in a column of this name.
std::string stored_as(const std::string& field) {
    return field == "usernames" ? "username" : field;
}

TEST(RecordTables, EveryStoredTextIsBoundedByItsColumnLength) {
    struct Case {
        const RecordSpec* spec;
        const db::TableInfo* table;
    };
    const std::vector<Case> cases = {
        {&schemas::UserCreate, info<User>()},
        {&schemas::UserUpdate, info<User>()},
        {&schemas::SiteCreate, info<Site>()},
        {&schemas::SiteUpdate, info<Site>()},
        {&schemas::CategoryCreate, info<CategoryDefinition>()},
        {&schemas::CategoryUpdate, info<CategoryDefinition>()},
        {&schemas::UserPreferenceUpdate, info<UserPreference>()},
        {&schemas::EmailSettingsUpdate, info<EmailSettings>()},
        {&schemas::DispatchCreate, info<DispatchOrder>()},
        {&schemas::DispatchUpdate, info<DispatchOrder>()},
        {&schemas::OfficerStatusUpdate, info<OfficerStatus>()},
        {&schemas::GPSUpdate, info<GPSLocation>()},
        {&schemas::GPSSettingsUpdate, info<GPSSettings>()},
        {&schemas::PushDeviceCreate, info<PushDevice>()},
        {&schemas::EmergencyCreate, info<EmergencyEvent>()},
        {&schemas::ReportCreate, info<Report>()},
        {&schemas::ReportUpdate, info<Report>()},
        {&schemas::FollowUpCreate, info<ReportFollowUp>()},
        {&schemas::PostCreate, info<Post>()},
        {&schemas::PostUpdate, info<Post>()},
        {&schemas::ShiftCreate, info<Shift>()},
        {&schemas::ShiftBulkCreate, info<Shift>()},
        {&schemas::ShiftCommandUpdate, info<Shift>()},
        {&schemas::RosterCopyDay, info<Shift>()},
        {&schemas::EndOfShiftPreviewRequest, info<EndOfShift>()},
        {&schemas::EndOfShiftCreate, info<EndOfShift>()},
        {&schemas::EndOfShiftReview, info<EndOfShift>()},
    };
    std::size_t checked = 0;
    for (const auto& c : cases) {
        for (const Field& field : c.spec->fields) {
            const db::ColumnInfo* column = c.table->find(stored_as(field.name));
            if (!column || column->type.kind != ColumnKind::Text) continue;
            SCOPED_TRACE(c.spec->name + "." + field.name);
            ++checked;
            const bool bounded_by_words = !field.pattern.empty() && field.pattern.starts_with("^(");
            if (bounded_by_words) continue;
            ASSERT_TRUE(field.max_length.has_value());
            EXPECT_LE(*field.max_length, static_cast<std::size_t>(column->type.length));
        }
    }
    EXPECT_GT(checked, 60u);  // the pairing above really reaches the text columns
}

class RecordRows : public BackendDatabaseTest<Schema::AllTables> {};

TEST_P(RecordRows, AnswersAreFilledFromStoredRows) {
    db::Session session(database_->engine());
    User user{.username = "ann",
              .email = "ann@example.com",
              .password_hash = "$argon2id$hidden",
              .role = "staff",
              .must_reset_password = true};
    session.add(user);
    EmergencyEvent raised{.sos_id = "SOS-20250301-0A1B2C3D",
                          .username = "ann",
                          .created_at = *parse_datetime("2025-03-01 14:05:09.000500"),
                          .latitude = 48.5,
                          .acknowledged_at = *parse_datetime("2025-03-01 14:06:00")};
    session.add(raised);
    Report report{.report_id = "RPT-20250301-0A1B2C3D",
                  .submitted_at = *parse_datetime("2025-03-01 14:05:09"),
                  .site = "North",
                  .comments = "Door open",
                  .due_date = *parse_datetime("2025-03-02 00:00:00"),
                  .email_recipients = Json::array({"ops@example.com"})};
    session.add(report);
    session.commit();

    db::Session reader(database_->engine());
    const Json user_answer = schemas::write_row(schemas::UserOut, *reader.get<User>(user.id));
    EXPECT_EQ(user_answer.dump(),
              R"({"username":"ann","email":"ann@example.com","role":"staff","active":true,)"
              R"("must_reset_password":true,"receive_eos_email":false})");

    const Json answers =
        schemas::write_rows(schemas::EmergencyOut, reader.query<EmergencyEvent>().all());
    ASSERT_EQ(answers.size(), 1u);
    const Json& sos = answers[0];
    EXPECT_EQ(sos["created_at"], "2025-03-01T14:05:09.000500Z");
    EXPECT_EQ(sos["acknowledged_at"], "2025-03-01T14:06:00Z");
    EXPECT_EQ(sos["resolved_at"], nullptr);
    EXPECT_EQ(sos["latitude"], 48.5);
    EXPECT_EQ(sos["longitude"], nullptr);
    EXPECT_EQ(sos["status"], "Active");
    EXPECT_TRUE(sos["last_updated"].get<std::string>().ends_with("Z"));

    const Json report_answer =
        schemas::write_row(schemas::ReportOut, *reader.get<Report>(report.report_id));
    EXPECT_EQ(report_answer["submitted_at"], "2025-03-01T14:05:09Z");
    EXPECT_EQ(report_answer["due_date"], "2025-03-02T00:00:00");
    EXPECT_EQ(report_answer["occurred_at"], nullptr);
    EXPECT_EQ(report_answer["risk"].dump(), "1.0");
    EXPECT_EQ(report_answer["email_recipients"], Json::array({"ops@example.com"}));
}

// The record's limit counts characters as the server's varchar does: the longest name the
// record accepts is stored on both databases.
TEST_P(RecordRows, TheLongestAcceptedTextIsStored) {
    std::string name;
    for (int i = 0; i < 160; ++i) name += "\u00e9";
    const schemas::Record site = schemas::validate_json(schemas::SiteCreate, {{"name", name}});
    db::Session session(database_->engine());
    Site row{.name = site.text("name")};
    EXPECT_NO_THROW(session.add(row));
    EXPECT_NO_THROW(session.commit());
    EXPECT_THROW(schemas::validate_json(schemas::SiteCreate, {{"name", name + "e"}}), DomainError);
}

TESKAR_ON_BOTH_BACKENDS(Backends, RecordRows);

}  // namespace
}  // namespace teskar::test
