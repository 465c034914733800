/*
 * Checks that the e-mail log merges the deliveries of reports, dispatch orders and end-of-shift
 * summaries into one list, newest first, with an optional record type and a limit. SetUp stores
 * one record of each kind, add() attaches deliveries to them, and log() reads the result back
 * through the service's own JSON text. Most tests compare only subjects, which serve as labels;
 * the last one compares complete entries. The tests run on both database backends.
 */
#include "app/services/email/email_log.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/end_of_shift.hpp"
#include "app/models/report.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"

namespace teskar::test {
namespace {

using namespace api;
using Labels = std::vector<std::string>;

// Dereferences the parse result without a check, so it is meant for literals known to be valid
// times.
DateTime at(const char* text) { return *parse_datetime(text); }

// One report, one dispatch order and one end-of-shift summary that deliveries point at.
class EmailLog : public BackendDatabaseTest<Schema::AllTables> {
  protected:
    void SetUp() override {
        BackendDatabaseTest::SetUp();
        // The base SetUp can leave without a database, and returning from it does not end this
        // function, so the rest must be skipped here.
        if (!database_) return;
        db::Session s(database_->engine());
        Report report{.report_id = "RPT-7", .site = "North"};
        DispatchOrder order{.dispatch_id = "DSP-7",
                            .site = "North",
                            .title = "Check gate",
                            .assigned_to = "bob",
                            .created_by = "alice"};
        EndOfShift summary{.shift_report_id = "EOS-7",
                           .shift_start = at("2025-03-01 06:00:00"),
                           .shift_end = at("2025-03-01 14:00:00"),
                           .dispatcher = "alice"};
        s.add(report);
        s.add(order);
        s.add(summary);
        s.commit();
    }

    // Deliveries labelled by their subject; R… report, D… dispatch, E… end of shift.
    void add(const std::string& label, const char* created_at) {
        db::Session s(database_->engine());
        // The first letter of the label picks the table, and anything but R or D lands in the
        // end-of-shift table. The label is stored as the subject, which subjects() reads back.
        if (label[0] == 'R') {
            EmailDelivery row{.report_id = "RPT-7", .created_at = at(created_at), .subject = label};
            s.add(row);
        } else if (label[0] == 'D') {
            DispatchEmailDelivery row{
                .dispatch_id = "DSP-7", .created_at = at(created_at), .subject = label};
            s.add(row);
        } else {
            EndOfShiftEmailDelivery row{
                .shift_report_id = "EOS-7", .created_at = at(created_at), .subject = label};
            s.add(row);
        }
        s.commit();
    }

    Json log(const std::optional<std::string>& record_type, std::size_t limit) {
        db::Session s(database_->engine());
        // Goes through the text form and parses it again, so the tests cover the serialised output
        // and not just the objects behind it.
        return Json::parse(email_log_text(email_log(s, record_type, limit)));
    }

    Labels subjects(const std::optional<std::string>& record_type, std::size_t limit) {
        Labels labels;
        for (const Json& entry : log(record_type, limit)) labels.push_back(entry["subject"]);
        return labels;
    }

    // Inserted out of time order, so an id order would show.
    void add_mixed_deliveries() {
        // The digits count upwards in time within a kind: R1 is from 08:00, R2 from 12:00 and R3
        // from 14:00.
        add("R1", "2025-03-01 08:00:00");
        add("E2", "2025-03-01 15:00:00");
        add("R3", "2025-03-01 14:00:00");
        add("D2", "2025-03-01 13:00:00");
        add("E1", "2025-03-01 09:00:00");
        add("R2", "2025-03-01 12:00:00");
        add("D1", "2025-03-01 11:00:00");
    }
};

TEST_P(EmailLog, NewestFirstAcrossTheThreeTablesUpToTheLimit) {
    // With no deliveries the log is an empty array, not null.
    EXPECT_EQ(log(std::nullopt, 250), Json::array());
    add_mixed_deliveries();
    // The limit applies to the merged list, not to one table. With 3 the result is E2 from 15:00,
    // R3 from 14:00 and D2 from 13:00, one from each table. 7 is the exact number of deliveries,
    // so a limit equal to the total must not cut one off.
    const std::vector<std::pair<std::size_t, Labels>> cases = {
        {250, {"E2", "R3", "D2", "R2", "D1", "E1", "R1"}},
        {7, {"E2", "R3", "D2", "R2", "D1", "E1", "R1"}},
        // The newest of all, which is not in the first table read.
        {1, {"E2"}},
        {3, {"E2", "R3", "D2"}},
        {5, {"E2", "R3", "D2", "R2", "D1"}},
    };
    for (const auto& [limit, expected] : cases) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        EXPECT_EQ(subjects(std::nullopt, limit), expected);
    }
}

TEST_P(EmailLog, RecordTypeKeepsOneKindAndAnyOtherValueNone) {
    add_mixed_deliveries();
    // The type must match exactly: a capital letter, underscores or two types in one text give
    // nothing. An empty text is a value as well and also gives nothing, unlike std::nullopt, which
    // selects all three kinds.
    const std::vector<std::pair<std::optional<std::string>, Labels>> cases = {
        {"report", {"R3", "R2", "R1"}}, {"dispatch", {"D2", "D1"}},
        {"end-of-shift", {"E2", "E1"}}, {"Dispatch", {}},
        {"end_of_shift", {}},           {"", {}},
        {"report,dispatch", {}},
    };
    for (const auto& [record_type, expected] : cases) {
        SCOPED_TRACE(*record_type);
        EXPECT_EQ(subjects(record_type, 250), expected);
    }
    // Type and limit together: of three reports the two newest stay and R1 goes.
    EXPECT_EQ(subjects("report", 2), (Labels{"R3", "R2"}));
}

TEST_P(EmailLog, EqualTimesKeepTheReportDispatchEndOfShiftOrder) {
    add("E-old", "2025-03-01 09:00:00");
    // The three deliveries with the same time are added in the reverse of the expected order, so
    // neither insertion order nor chance can produce the right result.
    add("E-same", "2025-03-01 10:00:00.250000");
    add("D-same", "2025-03-01 10:00:00.250000");
    add("R-old", "2025-03-01 09:30:00");
    add("R-same", "2025-03-01 10:00:00.250000");
    // Later than the others by one microsecond, so the comparison must keep the full precision;
    // rounding to milliseconds would make it a tie.
    add("D-newest", "2025-03-01 10:00:00.250001");
    EXPECT_EQ(subjects(std::nullopt, 250),
              (Labels{"D-newest", "R-same", "D-same", "E-same", "R-old", "E-old"}));
    // Here the limit falls inside the tie, and E-same, last in the fixed order, is the one left
    // out.
    EXPECT_EQ(subjects(std::nullopt, 3), (Labels{"D-newest", "R-same", "D-same"}));
}

TEST_P(EmailLog, EachDeliveryBecomesAGenericEmailLogOut) {
    db::Session s(database_->engine());
    EmailDelivery report{.report_id = "RPT-7",
                         .created_at = at("2025-03-01 10:00:03"),
                         .trigger_type = "Manual resend",
                         .initiated_by = "manager",
                         .recipients = Json::array({"ops@example.org", "lead@example.org"}),
                         .subject = "Report RPT-7",
                         .status = "Failed",
                         .error = "Connection refused",
                         .attachment_names = Json::array({"RPT-7.pdf", "RPT-7.docx"})};
    // The trigger type is not set here or in the summary, so the expected texts "Dispatch
    // completion" and "End-of-shift submission" come from the defaults of the two models. The half
    // second is written with six digits, as 02.500000Z, while whole seconds have no fraction.
    DispatchEmailDelivery dispatch{.dispatch_id = "DSP-7",
                                   .created_at = at("2025-03-01 10:00:02.5"),
                                   .initiated_by = "alice",
                                   .recipients = Json::array({"night@example.org"}),
                                   .subject = "Dispatch DSP-7",
                                   .status = "Sent"};
    // Leaves out the initiator, recipients and attachments, which must appear as an empty text and
    // empty arrays rather than be missing or null.
    EndOfShiftEmailDelivery summary{.shift_report_id = "EOS-7",
                                    .created_at = at("2025-03-01 10:00:01"),
                                    .subject = "Shift EOS-7",
                                    .status = "Skipped",
                                    .error = "Automatic SMTP delivery is disabled."};
    s.add(report);
    s.add(dispatch);
    s.add(summary);
    s.commit();

    // ordered_json compares keys in order, so this checks the record's key order too.
    const Json expected = Json::parse(R"([
      {"record_type": "report", "record_id": "RPT-7", "created_at": "2025-03-01T10:00:03Z",
       "trigger_type": "Manual resend", "initiated_by": "manager",
       "recipients": ["ops@example.org", "lead@example.org"], "subject": "Report RPT-7",
       "status": "Failed", "error": "Connection refused",
       "attachment_names": ["RPT-7.pdf", "RPT-7.docx"]},
      {"record_type": "dispatch", "record_id": "DSP-7", "created_at": "2025-03-01T10:00:02.500000Z",
       "trigger_type": "Dispatch completion", "initiated_by": "alice",
       "recipients": ["night@example.org"], "subject": "Dispatch DSP-7", "status": "Sent",
       "error": "", "attachment_names": []},
      {"record_type": "end-of-shift", "record_id": "EOS-7", "created_at": "2025-03-01T10:00:01Z",
       "trigger_type": "End-of-shift submission", "initiated_by": "", "recipients": [],
       "subject": "Shift EOS-7", "status": "Skipped",
       "error": "Automatic SMTP delivery is disabled.", "attachment_names": []}
    ])");
    // The created times fall from second 03 to 02.5 to 01, so the order of the expected array is
    // also the newest-first order of the log.
    EXPECT_EQ(log(std::nullopt, 250), expected);
}

// Supplies the backends as test parameters; without an instantiation the TEST_P bodies above would
// not run.
TESKAR_ON_BOTH_BACKENDS(Backends, EmailLog);

}  // namespace
}  // namespace teskar::test
