// The completion e-mails against a real SMTP server: recipients merged once, the texts
// line by line, the PDF attachment, and one delivery record per attempt whatever the
// outcome.
#include "app/services/email/completion_emails.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/config/settings.hpp"
#include "app/db/query.hpp"
#include "app/db/session.hpp"
#include "support/db_test_database.hpp"
#include "support/document_reader.hpp"
#include "support/every_script.hpp"
#include "support/memory_credential_vault.hpp"
#include "support/smtp_server.hpp"
#include "support/temp_dir.hpp"

namespace teskar::test {
namespace {

using namespace api;

// Fixture that sends completion e-mails for orders and reports built in memory. A test starts its
// mail server first, because configure needs the port, then stores the settings row, and then
// calls send_order or send_report. Each of these opens its own session and returns the delivery
// record, which the test compares with the mails the server received and the rows in the database.
class CompletionEmails : public ::testing::Test {
  protected:
    // A value inherited from the shell that runs the tests could change how the mail is sent, so
    // it goes before each test.
    void SetUp() override { ::unsetenv("TESKAR_SMTP_PASSWORD"); }

    // Row 1 sending to 127.0.0.1:`port` in clear text, or switched off.
    void configure(int port, bool enabled, std::vector<std::string> dispatch_recipients,
                   std::vector<std::string> report_recipients = {}) {
        db::Session session(database_.engine());
        // Clearing first lets a test call this repeatedly, as the loop over skipped and failed
        // attempts does, and still leave a single settings row.
        session.query<EmailSettings>().remove_all();
        EmailSettings row;
        row.enabled = enabled;
        row.smtp_host = "127.0.0.1";
        row.smtp_port = port;
        row.security = "None";
        row.sender_email = "ops@teskar.example";
        row.dispatch_recipients = dispatch_recipients;
        row.report_recipients = report_recipients;
        session.add(row);
        // The send helpers read through sessions of their own, so the row must be committed before
        // they run.
        session.commit();
    }

    // The order is not stored. It leaves location, linked report and response note unset, which is
    // what brings the fallback texts into the mail. Its first address is in mixed case so that
    // merging with the configured list can be tested.
    DispatchOrder completed_order() const {
        DispatchOrder order;
        order.dispatch_id = "DSP-20260302-0000BEEF";
        order.priority = "Urgent";
        order.site = "North Gate";
        order.title = "Fence breach";
        order.assigned_to = "staff";
        order.created_by = "dispatcher";
        order.status = "Completed";
        order.email_recipients = Json::array({"Lead@X.org", "night@x.org"});
        return order;
    }

    // Only the risk varies, because the tests check how whole and fractional values are written.
    // The report is passed straight to the sender without being stored.
    Report closed_report(double risk) const {
        Report report;
        report.report_id = "RPT-20260302-0000CAFE";
        report.site = "Harbour";
        report.category = "Trespass";
        report.risk = risk;
        report.comments = "Two people at the east fence.";
        report.submitted_by = "staff";
        report.status = "Closed";
        report.email_recipients = Json::array({"lead@x.org"});
        return report;
    }

    // The last argument is the acting user: it ends up in initiated_by and in the "Completed by"
    // line of the mail.
    DispatchEmailDelivery send_order(const DispatchOrder& order) {
        db::Session session(database_.engine());
        return send_completed_dispatch(session, sources(), order, "dispatcher");
    }
    // Unlike an order, a report needs the document pool and a storage directory, since its mail
    // carries a PDF. "supervisor" becomes the "Closed by" name.
    EmailDelivery send_report(const Report& report) {
        db::Session session(database_.engine());
        return send_completed_report(session, sources(), documents_, storage_.path(), report,
                                     "supervisor");
    }
    EmailSources sources() { return {settings_, vault_}; }

    // GoogleTest builds a new fixture object for each test, and the exact delivery counts checked
    // at the end of the tests rely on starting with no records.
    TestDatabase database_{Backend::Sqlite, Schema::AllTables};
    TempDir storage_;
    const Settings settings_;
    MemoryCredentialVault vault_;
    BoundedPool documents_{1, 1};
};

TEST_F(CompletionEmails, ACompletedOrderIsSentOnceToEachAddressAndRecorded) {
    const TestSmtpServer server(SmtpMode::Plain);
    configure(server.port(), true, {"LEAD@x.org; ops@x.org"});
    const DispatchEmailDelivery record = send_order(completed_order());

    EXPECT_EQ(record.status, "Sent");
    EXPECT_EQ(record.error, "");
    EXPECT_EQ(record.trigger_type, "Dispatch completion");
    EXPECT_EQ(record.initiated_by, "dispatcher");
    EXPECT_EQ(record.subject, "Completed dispatch DSP-20260302-0000BEEF \u00B7 North Gate");
    EXPECT_EQ(record.recipients, Json::array({"Lead@X.org", "night@x.org", "ops@x.org"}));

    const auto mails = server.messages();
    // One message carries all three envelope recipients; there is no separate mail for each
    // address.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].rcpt_tos,
              (std::vector<std::string>{"Lead@X.org", "night@x.org", "ops@x.org"}));
    EXPECT_EQ(mails[0].parsed["subject"], record.subject);
    EXPECT_EQ(base64_decode(mails[0].parsed["parts"][0]["payload"]),
              "Dispatch order DSP-20260302-0000BEEF has been completed.\r\n"
              "\r\n"
              "Priority: Urgent\r\n"
              "Site: North Gate\r\n"
              "Location: Not recorded\r\n"
              "Title: Fence breach\r\n"
              "Assigned officer: staff\r\n"
              "Completed by: dispatcher\r\n"
              "Linked report: None\r\n"
              "\r\n"
              "Response note:\r\n"
              "No response note recorded.\r\n");

    db::Session session(database_.engine());
    // The record belongs to the attempt, not to the address, so three recipients still make one
    // row.
    EXPECT_EQ(session.query<DispatchEmailDelivery>().count(), 1);
}

TEST_F(CompletionEmails, SkippedAndFailedAttemptsKeepTheirReasons) {
    struct Case {
        std::string name;
        bool enabled;
        bool own_recipients;
        std::string status, error_start;
    };
    // With delivery off and nobody to write to, both reasons apply; the disabled setting is the
    // one that must be reported.
    const std::vector<Case> cases = {
        {"delivery off", false, true, "Skipped", "Automatic SMTP delivery is disabled."},
        {"delivery off, nobody", false, false, "Skipped", "Automatic SMTP delivery is disabled."},
        {"nobody to receive it", true, false, "Skipped",
         "No dispatch completion recipients were configured."},
        {"closed port", true, true, "Failed", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No recipients are configured here, so the order's own list alone decides whether there
        // is anybody to write to.
        configure(1, c.enabled, {});  // nothing listens on port 1
        DispatchOrder order = completed_order();
        if (!c.own_recipients) order.email_recipients = Json::array();
        const DispatchEmailDelivery record = send_order(order);
        EXPECT_EQ(record.status, c.status);
        EXPECT_TRUE(record.error.starts_with(c.error_start)) << record.error;
        // Skipped or failed, an attempt must say why, in at most 2000 bytes.
        EXPECT_FALSE(record.error.empty());
        EXPECT_LE(record.error.size(), 2000u);
        EXPECT_EQ(record.subject, "Completed dispatch DSP-20260302-0000BEEF \u00B7 North Gate");
        // The addresses are recorded even when nothing is sent: the case with delivery off still
        // lists both of the order's recipients.
        EXPECT_EQ(record.recipients.size(), c.own_recipients ? 2u : 0u);
    }
    db::Session session(database_.engine());
    EXPECT_EQ(session.query<DispatchEmailDelivery>().count(), 4);
    // A record can be "Pending" while its mail is under way, so each of the four attempts must
    // have moved on to a final status.
    EXPECT_EQ(session.query<DispatchEmailDelivery>()
                  .where(db::eq(&DispatchEmailDelivery::status, std::string("Pending")))
                  .count(),
              0);
}

// The same report ID is closed twice on purpose: the second closure must give a second mail and a
// second record, not be taken for a duplicate.
TEST_F(CompletionEmails, AClosedReportCarriesItsPdfAndEachClosureIsRecorded) {
    const TestSmtpServer server(SmtpMode::Plain);
    configure(server.port(), true, {}, {"desk@x.org"});
    // 3.0 must be written without decimals and 2.5 with its fraction. The strings only label the
    // trace; the mail texts are checked after the loop.
    const std::vector<std::pair<double, std::string>> risks = {{3.0, "Risk: 3\n"},
                                                               {2.5, "Risk: 2.5\n"}};
    for (const auto& [risk, line] : risks) {
        SCOPED_TRACE(line);
        const EmailDelivery record = send_report(closed_report(risk));
        EXPECT_EQ(record.status, "Sent") << record.error;
        EXPECT_EQ(record.attachment_names, Json::array({"RPT-20260302-0000CAFE.pdf"}));
        EXPECT_EQ(record.subject,
                  "Completed operational report RPT-20260302-0000CAFE \u00B7 Harbour");
    }
    const auto mails = server.messages();
    ASSERT_EQ(mails.size(), 2u);
    const Json& parts = mails[0].parsed["parts"];
    // As with orders, the report's own address precedes the configured one.
    EXPECT_EQ(mails[0].rcpt_tos, (std::vector<std::string>{"lead@x.org", "desk@x.org"}));
    EXPECT_EQ(base64_decode(parts[0]["payload"]),
              "Operational report RPT-20260302-0000CAFE has been closed.\r\n"
              "\r\n"
              "Site: Harbour\r\n"
              "Location: Not recorded\r\n"
              "Category: Trespass\r\n"
              "Risk: 3\r\n"
              "Submitted by: staff\r\n"
              "Closed by: supervisor\r\n");
    // The mails are in sending order, so the second one belongs to risk 2.5.
    EXPECT_NE(base64_decode(mails[1].parsed["parts"][0]["payload"]).find("Risk: 2.5\r\n"),
              std::string::npos);
    EXPECT_EQ(parts[1]["content_type"], "application/pdf");
    EXPECT_EQ(parts[1]["filename"], "RPT-20260302-0000CAFE.pdf");
    // Part 0 is the text and part 1 the attachment. Opening the decoded bytes as a PDF and finding
    // the report ID shows that the content arrived, not just the file name.
    const PdfFile pdf(base64_decode(parts[1]["payload"]));
    EXPECT_NE(pdf.text().find("RPT-20260302-0000CAFE"), std::string::npos);

    db::Session session(database_.engine());
    EXPECT_EQ(session.query<EmailDelivery>().count(), 2);
}

// The attachment is the report's own PDF: names in every script show in it as typed.
TEST_F(CompletionEmails, TheAttachedPdfShowsNamesInEveryScriptAsTyped) {
    const TestSmtpServer server(SmtpMode::Plain);
    configure(server.port(), true, {}, {"desk@x.org"});
    Report report = closed_report(3.0);
    report.site = "北门 · Северный вход · Βόρεια πύλη " + kEmoji;
    report.comments = every_script_narrative();
    report.people_involved = kCjkNames;
    report.submitted_by = "山田太郎";
    report.assigned_to = "김민수";
    const EmailDelivery record = send_report(report);
    // Stopping here matters, because the code below indexes into the received mails.
    ASSERT_EQ(record.status, "Sent") << record.error;
    const auto mails = server.messages();
    ASSERT_EQ(mails.size(), 1u);
    const Json& attachment = mails[0].parsed["parts"][1];
    EXPECT_EQ(attachment["filename"], "RPT-20260302-0000CAFE.pdf");
    const PdfFile pdf(base64_decode(attachment["payload"]));
    // Handed to the check and printed only if it fails.
    std::string qpdf;
    EXPECT_TRUE(pdf.passes_qpdf_check(qpdf)) << qpdf;
    // Labels are searched together with their values, and the submitter and the assigned officer
    // as one run of text, so a name that appears elsewhere in the PDF is not enough.
    EXPECT_EQ(
        every_script_faults(pdf, {"Site " + report.site, "Submitted by 山田太郎 Assigned to 김민수",
                                  every_script_narrative(), kCjkNames}),
        "");
}

}  // namespace
}  // namespace teskar::test
