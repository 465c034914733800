// End-of-shift summaries by e-mail against a real SMTP server: who receives them, the
// message with its PDF, and one delivery record per attempt whose outcome the report
// keeps.
#include "app/services/end_of_shift/end_of_shift_email.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "app/config/settings.hpp"
#include "app/db/query.hpp"
#include "app/models/user.hpp"
#include "app/models/user_preference.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"
#include "support/document_reader.hpp"
#include "support/memory_credential_vault.hpp"
#include "support/smtp_server.hpp"

namespace teskar::test {
namespace {

using namespace api;
using end_of_shift::email_recipients;
using end_of_shift::send_end_of_shift;

constexpr const char* kId = "EOS-20260302-0000FEED";

// Each test gets a database with the same users and one report. The helpers open a session of
// their own and commit, so the code under test sees only what was really stored. send() runs one
// delivery attempt with the settings, vault and pool held here.
class EndOfShiftEmail : public BackendDatabaseTest<Schema::AllTables> {
  protected:
    void SetUp() override {
        BackendDatabaseTest::SetUp();
        // Without a database there is nothing to fill, and the helpers below would dereference a
        // null pointer.
        if (!database_) return;
        ::unsetenv("TESKAR_SMTP_PASSWORD");
        // Only max is active, opted in and has an address. The others each miss something: dan and
        // sue have neither an address nor the opt-in, ivy is inactive, amy has not opted in and
        // nomail has no address.
        add_user("dan", "dispatcher", "", false);
        add_user("sue", "supervisor", "", false, "Europe/Berlin");
        // This zone does not exist, which makes max the case for the fallback zone. His address is
        // in mixed case to test how duplicates are matched.
        add_user("max", "manager", "Max@X.org", true, "Atlantis/Capital");
        add_user("ivy", "manager", "ivy@x.org", true);
        set_active("ivy", false);
        add_user("amy", "staff", "amy@x.org", false);
        add_user("nomail", "manager", "", true);
        add_report();
    }

    db::Session session() { return db::Session(database_->engine()); }

    void add_user(const std::string& name, const std::string& role, const std::string& email,
                  bool receives, std::optional<std::string> zone = std::nullopt) {
        db::Session s = session();
        User user{.username = name,
                  .email = email,
                  .password_hash = "x",
                  .role = role,
                  .receive_eos_email = receives};
        s.add(user);
        // Without a zone the user gets no preference row at all.
        if (zone) {
            UserPreference preference{.username = name, .timezone = *zone};
            s.add(preference);
        }
        s.commit();
    }
    void set_active(const std::string& name, bool active) {
        db::Session s = session();
        // The user must exist, as the result is dereferenced unchecked.
        User user = *s.query<User>().where(db::eq(&User::username, name)).first();
        user.active = active;
        s.update_columns(user, &User::active);
        s.commit();
    }

    void add_report(Json recipients = Json::array({"Lead@X.org", "night@x.org"})) {
        db::Session s = session();
        // Delivery records refer to a report by its id, so they are removed before the reports.
        // Calling this again therefore also sets deliveries() back to 0.
        s.query<EndOfShiftEmailDelivery>().remove_all();
        s.query<EndOfShift>().remove_all();
        EndOfShift report{.shift_report_id = kId,
                          .shift_start = *parse_datetime("2026-03-02T13:00:00Z"),
                          .shift_end = *parse_datetime("2026-03-02T21:00:00Z"),
                          .dispatcher = "dan",
                          .submitted_by = "sue",
                          .narrative = "Quiet night.",
                          .email_recipients = std::move(recipients)};
        s.add(report);
        s.commit();
    }
    // Reads through a new session and returns a copy, so it shows the committed state and not an
    // object a test still holds.
    EndOfShift stored_report() { return *session().get<EndOfShift>(std::string(kId)); }

    // Row 1 sending to 127.0.0.1:`port` in clear text, or switched off.
    void configure(int port, bool enabled, std::vector<std::string> eos_recipients = {}) {
        db::Session s = session();
        // The old row goes first, so a test can call configure() repeatedly and the last call
        // counts.
        s.query<EmailSettings>().remove_all();
        EmailSettings row;
        row.enabled = enabled;
        row.smtp_host = "127.0.0.1";
        row.smtp_port = port;
        row.security = "None";
        row.sender_email = "ops@teskar.example";
        row.eos_recipients = eos_recipients;
        s.add(row);
        s.commit();
    }

    EndOfShiftEmailDelivery send(const std::string& initiator = "max",
                                 std::string_view trigger = "Manual end-of-shift delivery") {
        db::Session s = session();
        // A copy read by another session. The delivery has to update this object as well as the
        // stored row; the check below covers the object, and tests that call stored_report() cover
        // the row.
        EndOfShift report = stored_report();
        EndOfShiftEmailDelivery record =
            send_end_of_shift(s, {settings_, vault_}, documents_, report, initiator, trigger);
        EXPECT_EQ(report.email_status, record.status);
        return record;
    }
    std::int64_t deliveries() { return session().query<EndOfShiftEmailDelivery>().count(); }

    const Settings settings_;
    BoundedPool documents_{1, 1};
    MemoryCredentialVault vault_;
};

TEST_P(EndOfShiftEmail, GoesToTheReportsTheConfiguredAndTheOptedInActiveUsersOnce) {
    // Settings and report are read anew on each call, so the second call sees the second
    // configure().
    const auto recipients = [&] {
        db::Session s = session();
        return email_recipients(s, settings_, stored_report());
    };
    // One entry may hold several addresses separated by a semicolon. Port 1 plays no part, as
    // nothing is sent here.
    configure(1, true, {"lead@x.org; desk@x.org", "max@x.org"});
    EXPECT_EQ(recipients(),
              (std::vector<std::string>{"Lead@X.org", "night@x.org", "desk@x.org", "max@x.org"}));
    configure(1, true);
    // With no configured addresses, max comes in through his user record and so in his own
    // spelling.
    EXPECT_EQ(recipients(), (std::vector<std::string>{"Lead@X.org", "night@x.org", "Max@X.org"}));
}

TEST_P(EndOfShiftEmail, ASentSummaryCarriesItsBodyAndThePdfInTheInitiatorsZone) {
    const TestSmtpServer server(SmtpMode::Plain);
    // Repeats an address of the report in another case, so three recipients are expected below and
    // not four.
    configure(server.port(), true, {"LEAD@x.org"});
    const EndOfShiftEmailDelivery record = send("max", "End-of-shift submission");

    EXPECT_EQ(record.status, "Sent") << record.error;
    EXPECT_EQ(record.error, "");
    EXPECT_EQ(record.shift_report_id, kId);
    EXPECT_EQ(record.trigger_type, "End-of-shift submission");
    EXPECT_EQ(record.initiated_by, "max");
    EXPECT_EQ(record.subject, std::string("End-of-shift summary ") + kId + " \u00B7 All sites");
    EXPECT_EQ(record.recipients, Json::array({"Lead@X.org", "night@x.org", "Max@X.org"}));
    EXPECT_EQ(record.attachment_names, Json::array({std::string(kId) + ".pdf"}));

    const auto mails = server.messages();
    // One mail goes to all recipients together. The assertion stops the test before mails[0] is
    // read from an empty list.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].rcpt_tos,
              (std::vector<std::string>{"Lead@X.org", "night@x.org", "Max@X.org"}));
    EXPECT_EQ(mails[0].parsed["subject"], record.subject);
    // The first part is the text, the second the PDF.
    const Json& parts = mails[0].parsed["parts"];
    // max's zone is unknown: New York.
    EXPECT_EQ(base64_decode(parts[0]["payload"]),
              std::string("End-of-shift summary ") + kId + " has been submitted.\r\n" +
                  "\r\n"
                  "Shift: 2026-03-02 08:00 EST through 2026-03-02 16:00 EST\r\n"
                  "Dispatcher: dan\r\n"
                  "Site: All sites\r\n"
                  "Submitted by: sue\r\n"
                  "Status: Submitted\r\n");
    EXPECT_EQ(parts[1]["content_type"], "application/pdf");
    EXPECT_EQ(parts[1]["filename"], std::string(kId) + ".pdf");
    // Reading the attachment as a PDF shows that its bytes survived the encoding and the transfer.
    const PdfFile pdf(base64_decode(parts[1]["payload"]));
    const std::string text = flat(pdf.text());
    EXPECT_NE(text.find("Shift start 2026-03-02 08:00 EST"), std::string::npos) << text;
    // Drawn before the outcome was known.
    EXPECT_NE(text.find("Email Not sent"), std::string::npos) << text;

    // The outcome must also have reached the stored report, not just the returned record.
    const EndOfShift report = stored_report();
    EXPECT_EQ(report.email_status, "Sent");
    EXPECT_EQ(report.email_error, "");
    EXPECT_EQ(deliveries(), 1);
}

TEST_P(EndOfShiftEmail, WithoutAnInitiatorTheSubmittersZoneIsUsed) {
    const TestSmtpServer server(SmtpMode::Plain);
    configure(server.port(), true);
    // With no initiator the zone comes from sue, who submitted the report. Her zone is
    // Europe/Berlin, one hour ahead of UTC in early March, so 13:00 UTC reads 14:00 CET.
    EXPECT_EQ(send("").status, "Sent");
    const auto mails = server.messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(base64_decode(mails[0].parsed["parts"][0]["payload"])
                  .find("Shift: 2026-03-02 14:00 CET through 2026-03-02 22:00 CET\r\n"),
              std::string::npos);
}

TEST_P(EndOfShiftEmail, SkippedAndFailedAttemptsAreRecordedAndCopiedToTheReport) {
    struct Case {
        std::string name;
        bool enabled;
        Json report_recipients;
        bool users_opted_in;
        std::string status, error;
    };
    // The error message quotes the address, so these 3006 characters push it past the 2000 that a
    // record keeps.
    const std::string long_address = std::string(3000, 'a') + "@x.org";
    // The second case has delivery off and nobody to send to, and expects the first reason: the
    // switch is checked before the recipients.
    const std::vector<Case> cases = {
        {"delivery off", false, Json::array({"lead@x.org"}), true, "Skipped",
         "Automatic SMTP delivery is disabled."},
        {"delivery off, nobody", false, Json::array(), false, "Skipped",
         "Automatic SMTP delivery is disabled."},
        {"nobody to receive it", true, Json::array(), false, "Skipped",
         "No end-of-shift recipients were configured."},
        {"closed port", true, Json::array({"lead@x.org"}), false, "Failed", ""},
        {"long failure text", true, Json::array({long_address}), false, "Failed",
         "The recipient address aaaa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(1, c.enabled);  // nothing listens on port 1
        add_report(c.report_recipients);
        // max is the only user who can receive the mail, so switching him off leaves just the
        // report's own addresses.
        set_active("max", c.users_opted_in);
        // Taken after add_report(), which has emptied the table, so the attempt has to bring the
        // count from 0 to 1.
        const std::int64_t before = deliveries();
        const EndOfShiftEmailDelivery record = send();
        EXPECT_EQ(deliveries(), before + 1);
        EXPECT_EQ(record.status, c.status);
        // Only the beginning is compared, since the rest of a failure text can vary or be cut.
        EXPECT_TRUE(record.error.starts_with(c.error)) << record.error;
        EXPECT_FALSE(record.error.empty());
        EXPECT_LE(record.error.size(), 2000u);
        // The attachment is named even when nothing was sent.
        EXPECT_EQ(record.attachment_names, Json::array({std::string(kId) + ".pdf"}));
        EXPECT_EQ(record.trigger_type, "Manual end-of-shift delivery");
        const EndOfShift report = stored_report();
        EXPECT_EQ(report.email_status, c.status);
        EXPECT_EQ(report.email_error, record.error);
        if (c.name == "long failure text") {
            // Exactly 2000 shows that the text was cut at the limit and not replaced by a shorter
            // one.
            EXPECT_EQ(record.error.size(), 2000u);
        }
    }
    EXPECT_EQ(session()
                  .query<EndOfShiftEmailDelivery>()
                  .where(db::eq(&EndOfShiftEmailDelivery::status, std::string("Pending")))
                  .count(),
              0);
}

// Runs each TEST_P above once per database backend.
TESKAR_ON_BOTH_BACKENDS(Backends, EndOfShiftEmail);

}  // namespace
}  // namespace teskar::test
