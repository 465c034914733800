/*
 * Sends real messages through send_message to an SMTP server inside the test and compares what
 * arrives, or which error comes back. A test starts a TestSmtpServer, writes the settings row with
 * configure(), and then calls send() or failure(), which open a database session and pass it on
 * with the fixture's settings and vault. The server records messages and commands, so tests can
 * also prove that something was not sent. The row must be configured after the server starts,
 * because it needs the server's port.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <regex>

#include "app/clock.hpp"
#include "app/config/settings.hpp"
#include "app/db/schema.hpp"
#include "app/models/user.hpp"
#include "app/services/email/email_admin_service.hpp"
#include "app/services/net/tls_trust.hpp"
#include "support/closed_port.hpp"
#include "support/db_test_database.hpp"
#include "support/memory_credential_vault.hpp"
#include "support/smtp_server.hpp"

namespace teskar::api {
namespace {

using Strings = std::vector<std::string>;
using test::SmtpMode;
using test::TestSmtpServer;

// The login the server accepts, as name and password joined by a colon. It has to agree with the
// user name set in configure() and with kPassword, which SetUp puts in the vault; a change to one
// needs the others. A server started without it offers no authentication.
constexpr const char* kLogin = "mailer:Pa55-word";
constexpr const char* kPassword = "Pa55-word";

// Row 1 pointing at a test server, a vault of its own holding the password, the test
// CA as the only trusted root, and no TESKAR_SMTP_PASSWORD.
class EmailDelivery : public ::testing::Test {
  protected:
    void SetUp() override {
        // Copied before the variable is removed, since the pointer from getenv may not outlive
        // that call.
        if (const char* old = std::getenv("TESKAR_SMTP_PASSWORD")) old_variable_ = old;
        ::unsetenv("TESKAR_SMTP_PASSWORD");
        vault_ = std::make_shared<MemoryCredentialVault>();
        vault_->write(kSmtpVaultService, kSmtpVaultAccount, kPassword);
        // The trust choice is not tied to the fixture object, so TearDown has to switch back to
        // the system roots for tests that follow.
        trust_only_ca_file(test::test_certificate().ca_file);
    }
    void TearDown() override {
        trust_system_roots();
        if (old_variable_) ::setenv("TESKAR_SMTP_PASSWORD", old_variable_->c_str(), 1);
    }

    EmailSources sources() const { return {settings_, *vault_}; }

    // Enabled delivery to 127.0.0.1:`port` with `security`, logging in as "mailer".
    void configure(int port, const std::string& security,
                   const std::function<void(EmailSettings&)>& change = {}) {
        EmailSettings row;
        row.enabled = true;
        row.smtp_host = "127.0.0.1";
        row.smtp_port = port;
        row.security = security;
        row.smtp_username = "mailer";
        row.sender_email = "ops@teskar.example";
        row.sender_name = "Night Desk";
        // Runs after the defaults are set, so a test can override any of them. An empty function
        // is skipped because calling it would throw std::bad_function_call; cases that change
        // nothing pass {}.
        if (change) change(row);
        db::Session session = db::Session(database_.engine());
        // Keeps a single row however often a test calls configure(), as the tests with a table of
        // cases do once per case.
        session.query<EmailSettings>().remove_all();
        session.add(row);
        session.commit();
    }

    Strings send(const Strings& recipients, const std::string& subject = "Shift summary",
                 const std::string& body = "All quiet.",
                 const std::vector<EmailAttachment>& attachments = {},
                 bool ignore_enabled = false) {
        // The fixture's clock goes in with the session and decides the Date header. The session
        // asks for write access, which matters to SlowServerHoldsNoDatabaseLock: sending must not
        // keep other writers out even then.
        db::Session session = db::Session(database_.engine(), db::TransactionMode::Write, clock_);
        return send_message(session, sources(), recipients, subject, body, attachments,
                            ignore_enabled);
    }

    // The text of the EmailError that sending raises.
    std::string failure(const Strings& recipients, const std::string& subject = "Shift summary",
                        bool ignore_enabled = false) {
        // Only EmailError counts as an expected failure; any other exception leaves this function
        // and fails the test.
        try {
            send(recipients, subject, "body", {}, ignore_enabled);
        } catch (const EmailError& error) {
            return error.what();
        }
        // Reached only when nothing was thrown. The empty text lets the caller's remaining checks
        // run, with the failure already recorded.
        ADD_FAILURE() << "the message was sent";
        return "";
    }

    test::TestDatabase database_{test::Backend::Sqlite, test::Schema::AllTables};
    // A Friday afternoon: the Date header names the weekday.
    SettableClock clock_{*parse_datetime("2025-03-14T16:05:09.250Z")};
    std::shared_ptr<MemoryCredentialVault> vault_;
    const Settings settings_;
    std::optional<std::string> old_variable_;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(EmailDelivery, MessageArrivesAsWrittenOverStartTlsWithLogin) {
    const TestSmtpServer server(SmtpMode::StartTls, kLogin);
    configure(server.port(), "STARTTLS",
              [](EmailSettings& row) { row.sender_name = "Leitstelle Süd"; });
    // Long enough for several encoded words.
    const std::string subject = "Bericht geschlossen — Tür 3 geprüft ✓ · Nachtschicht Nord-Ost";
    // The line holding a single dot would end the message in SMTP if it were sent as it is, so it
    // must be escaped on the way out and arrive as one dot. The umlauts and the long line call for
    // an encoding of the body.
    const std::string body =
        "Line one\nÄrger mit Tür 3.\n.\nA line that is long enough to need a "
        "soft break in quoted-printable form because it runs past 76 characters.";
    std::string pdf = "%PDF-1.4\n";
    // Adds each byte value from 0 to 255 once, among them NUL, CR and LF, so any treatment of the
    // attachment as text would change it.
    for (int i = 0; i < 256; ++i) pdf += static_cast<char>(i);
    pdf += "\n%%EOF\n";

    const Strings sent =
        send({"lead@x.org; night@x.org", "LEAD@x.org,ops2@x.org"}, subject, body,
             {{"report-7.pdf", "application/pdf", pdf}, {"notes.bin", "weird", "ab"}});

    const Strings recipients = {"lead@x.org", "night@x.org", "ops2@x.org"};
    EXPECT_EQ(sent, recipients);
    const auto mails = server.messages();
    ASSERT_EQ(mails.size(), 1u);
    const auto& mail = mails[0];
    EXPECT_TRUE(mail.tls);
    EXPECT_EQ(mail.login, "mailer");
    EXPECT_EQ(mail.mail_from, "ops@teskar.example");
    EXPECT_EQ(mail.rcpt_tos, recipients);
    // Recorded commands end in how they travelled, "tls" or "clear". EHLO is left out because a
    // client must greet once in the clear to learn that STARTTLS is offered.
    for (const std::string& command : server.commands()) {
        if (!command.starts_with("EHLO")) {
            EXPECT_TRUE(command.ends_with(" tls")) << command;
        }
    }

    const Json& parsed = mail.parsed;
    EXPECT_EQ(parsed["defects"], Json::array());
    EXPECT_EQ(parsed["subject"], subject);
    // The parsed subject is already decoded, so the raw text is looked at as well to see that
    // base64 encoded words were really used.
    EXPECT_TRUE(contains(mail.raw, "Subject: =?utf-8?b?")) << mail.raw.substr(0, 400);
    EXPECT_EQ(parsed["from_name"], "Leitstelle Süd");
    EXPECT_EQ(parsed["from_address"], "ops@teskar.example");
    EXPECT_EQ(parsed["to"], Json(recipients));
    EXPECT_TRUE(contains(mail.raw, "To: lead@x.org, night@x.org, ops2@x.org\r\n"));
    // Date and Message-ID as RFC 5322 wants them; nothing else besides the named ones.
    EXPECT_TRUE(contains(mail.raw, "Date: Fri, 14 Mar 2025 16:05:09 +0000\r\n"))
        << mail.raw.substr(0, 400);
    EXPECT_EQ(parsed["date"], "2025-03-14T16:05:09+00:00");
    EXPECT_TRUE(std::regex_match(parsed["message_id"].get<std::string>(),
                                 std::regex("<[0-9a-f]{32}@teskar\\.example>")))
        << parsed["message_id"];
    for (const char* absent : {"Cc", "Reply-To", "Bcc"})
        for (const Json& name : parsed["header_names"]) EXPECT_NE(name, absent);

    EXPECT_EQ(parsed["content_type"], "multipart/mixed");
    const Json& parts = parsed["parts"];
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0]["content_type"], "text/plain");
    EXPECT_EQ(parts[0]["charset"], "utf-8");
    // Line feeds arrive as CRLF. The last line has none here, because in a multipart message the
    // CRLF before a boundary belongs to the boundary; the single-part mail in the next test does
    // end with one.
    EXPECT_EQ(test::base64_decode(parts[0]["payload"]),
              "Line one\r\nÄrger mit Tür 3.\r\n.\r\n" + body.substr(body.rfind('\n') + 1));
    EXPECT_EQ(parts[1]["content_type"], "application/pdf");
    EXPECT_EQ(parts[1]["disposition"], "attachment");
    EXPECT_EQ(parts[1]["filename"], "report-7.pdf");
    EXPECT_EQ(test::base64_decode(parts[1]["payload"]), pdf);
    EXPECT_EQ(parts[2]["content_type"], "application/octet-stream");
    EXPECT_EQ(parts[2]["filename"], "notes.bin");

    // Every line within the limits of mail transport.
    std::size_t start = 0;
    // Measures from one CRLF to the next without counting the CRLF itself, so 78 is the longest
    // line allowed. A last piece without CRLF is measured too and then ends the loop.
    while (start < mail.raw.size()) {
        const auto end = mail.raw.find("\r\n", start);
        EXPECT_LE((end == std::string::npos ? mail.raw.size() : end) - start, 78u);
        if (end == std::string::npos) break;
        start = end + 2;
    }
}

TEST_F(EmailDelivery, SecurityWordsChooseTheConnection) {
    struct Case {
        SmtpMode server;
        std::string security;
        bool encrypted;
    };
    // The words are matched without regard to case, and "ssl" and "SSL/TLS" both mean TLS from the
    // first byte. A server speaks one mode only, so each case starts its own.
    const std::vector<Case> cases = {
        {SmtpMode::ImplicitTls, "ssl", true},
        {SmtpMode::ImplicitTls, "SSL/TLS", true},
        {SmtpMode::StartTls, "StartTLS", true},
        // In the clear, and still logged in.
        {SmtpMode::Plain, "None", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.security);
        const TestSmtpServer server(c.server, kLogin);
        // An empty sender name must be replaced by the default one, which is checked on the mail
        // that arrives.
        configure(server.port(), c.security, [](EmailSettings& row) { row.sender_name = ""; });
        EXPECT_EQ(send({"lead@x.org"}), Strings{"lead@x.org"});
        const auto mails = server.messages();
        ASSERT_EQ(mails.size(), 1u);
        EXPECT_EQ(mails[0].tls, c.encrypted);
        EXPECT_EQ(mails[0].login, "mailer");
        EXPECT_EQ(mails[0].parsed["from_name"], "Y.M.I.R. FOLM");
        EXPECT_EQ(mails[0].parsed["content_type"], "text/plain");
        EXPECT_EQ(test::base64_decode(mails[0].parsed["parts"][0]["payload"]), "All quiet.\r\n");
    }
}

TEST_F(EmailDelivery, PasswordFromTheEnvironmentComesFirst) {
    const TestSmtpServer server(SmtpMode::StartTls, kLogin);
    configure(server.port(), "STARTTLS");
    // Replaces the good password from SetUp with one the server would refuse, so a delivered
    // message proves that the variable was used.
    vault_->write(kSmtpVaultService, kSmtpVaultAccount, "stale-vault-password");
    ::setenv("TESKAR_SMTP_PASSWORD", kPassword, 1);
    EXPECT_EQ(send({"lead@x.org"}), Strings{"lead@x.org"});
    EXPECT_EQ(server.messages().size(), 1u);
}

TEST_F(EmailDelivery, ServerSideFailuresCarryTheirReason) {
    using Server = std::optional<TestSmtpServer>;
    struct Case {
        std::string name;
        std::function<void(Server&)> start;  // leaves it empty for a closed port
        std::string security;
        std::string password;
        std::string reason;  // part of the error text
    };
    const test::ClosedPort closed;
    // The number is also part of the expected text, so the error has to name the port it could not
    // reach.
    const int closed_port = closed.port();
    // The cases stop at different points of the conversation: connecting, the STARTTLS offer, the
    // offer of authentication, the certificate check and the login. 535 is the SMTP reply code for
    // refused credentials.
    const std::vector<Case> cases = {
        {"closed port", [](Server&) {}, "STARTTLS", kPassword,
         "port " + std::to_string(closed_port)},
        {"no STARTTLS offered", [](Server& s) { s.emplace(SmtpMode::Plain, kLogin); }, "STARTTLS",
         kPassword, "does not offer STARTTLS"},
        {"no AUTH offered in clear", [](Server& s) { s.emplace(SmtpMode::Plain); }, "None",
         kPassword, "does not offer authentication"},
        {"no AUTH offered after STARTTLS", [](Server& s) { s.emplace(SmtpMode::StartTls); },
         "STARTTLS", kPassword, "does not offer authentication"},
        {"certificate of an unknown CA",
         [](Server& s) { s.emplace(SmtpMode::ImplicitTls, kLogin, test::untrusted_certificate()); },
         "SSL", kPassword, "certificate"},
        {"wrong password", [](Server& s) { s.emplace(SmtpMode::StartTls, kLogin); }, "STARTTLS",
         "not-the-password", "535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server server;
        c.start(server);
        configure(server ? server->port() : closed_port, c.security);
        // Only the wrong-password case differs from what SetUp stored. Writing it in each pass
        // keeps the cases independent of their order.
        vault_->write(kSmtpVaultService, kSmtpVaultAccount, c.password);
        const std::string error = failure({"lead@x.org"});
        EXPECT_TRUE(contains(error, c.reason)) << error;
        // The reason is shown to users, so it must never repeat the password, not even the one
        // that was refused.
        EXPECT_FALSE(contains(error, c.password)) << error;
        if (!server) continue;
        EXPECT_TRUE(server->messages().empty());
        // Nothing of the message, nor the login, went out where it must not.
        for (const std::string& command : server->commands()) {
            EXPECT_FALSE(command.starts_with("MAIL") || command.starts_with("RCPT") ||
                         command.starts_with("DATA"))
                << command;
            // With "None" a login in the clear is what was asked for. With the other words an AUTH
            // command outside TLS would give the password away.
            if (c.security != "None") {
                EXPECT_FALSE(command.starts_with("AUTH") && command.ends_with("clear")) << command;
            }
        }
    }
}

TEST_F(EmailDelivery, SettingsAreCheckedInOrderBeforeAnyConnection) {
    // Every case would fail later on this port; the earlier check must answer first.
    const TestSmtpServer server(SmtpMode::StartTls, kLogin);
    struct Case {
        std::function<void(EmailSettings&)> change;
        Strings recipients;
        std::string subject;
        std::string error;
    };
    // The first two cases break several things at once to show the order: recipients come before
    // the enabled flag, and that comes before the host. The others break one thing each. One bad
    // address refuses the whole message, even beside a good one. A line break in the subject or
    // sender name could otherwise add a header such as Bcc.
    const std::vector<Case> cases = {
        {[](EmailSettings& row) {
             row.enabled = false;
             row.smtp_host = "";
         },
         {" ; ,"},
         "s",
         "No valid email recipients were configured."},
        {[](EmailSettings& row) {
             row.enabled = false;
             row.smtp_host = "";
         },
         {"lead@x.org"},
         "s",
         "Automatic SMTP delivery is disabled."},
        {[](EmailSettings& row) { row.smtp_host = "  "; },
         {"lead@x.org"},
         "s",
         "SMTP host and sender email are required."},
        {[](EmailSettings& row) { row.sender_email = ""; },
         {"lead@x.org"},
         "s",
         "SMTP host and sender email are required."},
        {[&](EmailSettings&) { vault_->fail_with("locked"); },
         {"lead@x.org"},
         "s",
         "SMTP authentication is configured, but no password is available."},
        {[](EmailSettings& row) { row.security = "TLSv1.3"; },
         {"lead@x.org"},
         "s",
         "The SMTP security setting \"TLSv1.3\" is not one of STARTTLS, SSL or None."},
        {{},
         {"lead@x.org"},
         "Closed\r\nBcc: everyone@x.org",
         "The e-mail subject must not contain line breaks."},
        {{},
         {"lead@x.org", "not-an-address"},
         "s",
         "The recipient address not-an-address is not valid: The email address is not valid. It "
         "must "
         "have exactly one @-sign."},
        {[](EmailSettings& row) { row.sender_name = "Desk\nBcc: x@x.org"; },
         {"lead@x.org"},
         "s",
         "The sender name must not contain line breaks."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Undoes the "locked" failure that one case sets, or the cases after it would report a
        // missing password. It has to come before configure(), which runs the case's own change.
        vault_->fail_with("");
        configure(server.port(), "STARTTLS", c.change);
        try {
            db::Session session = db::Session(database_.engine());
            send_message(session, sources(), c.recipients, c.subject, "body");
            ADD_FAILURE() << "sent";
        } catch (const EmailError& error) {
            EXPECT_EQ(error.what(), c.error);
        }
    }
    // Checked once after all the cases: not even a greeting may have reached the server.
    EXPECT_TRUE(server.commands().empty());
}

TEST_F(EmailDelivery, DisabledDeliveryStillSendsWhenAskedToIgnoreIt) {
    const TestSmtpServer server(SmtpMode::StartTls, kLogin);
    configure(server.port(), "STARTTLS", [](EmailSettings& row) { row.enabled = false; });
    // The final true is ignore_enabled. It lifts only the check of the enabled flag; the message
    // is still sent with the host, login and security from the row.
    EXPECT_EQ(send({"lead@x.org"}, "Test", "Test body", {}, true), Strings{"lead@x.org"});
    EXPECT_EQ(server.messages().size(), 1u);
}

TEST_F(EmailDelivery, SlowServerHoldsNoDatabaseLock) {
    // The last argument makes the server wait before it confirms the message, which opens the time
    // window this test works in.
    const TestSmtpServer server(SmtpMode::StartTls, kLogin, test::test_certificate(), 3.0);
    configure(server.port(), "STARTTLS");
    // std::launch::async forces a separate thread. A deferred call would not start until get(),
    // and the loop below would end at once with nothing sent.
    auto sending = std::async(std::launch::async, [&] { return send({"lead@x.org"}); });
    // Looks every 20 milliseconds whether the message has arrived. The second condition ends the
    // loop when sending finishes or throws early, so a failed delivery cannot keep the test
    // waiting forever.
    while (server.messages().empty() &&
           sending.wait_for(std::chrono::milliseconds(20)) == std::future_status::timeout) {
    }

    // The server now waits before confirming; another request writes meanwhile, and is
    // done while the message is still unconfirmed (a held lock would make it wait for it).
    db::Session other = db::Session(database_.engine());
    User user;
    user.username = "meanwhile";
    user.password_hash = "unused";
    user.role = "staff";
    other.add(user);
    other.commit();
    // A zero wait only asks for the state. If the commit above had been held up until sending was
    // over, the future would be ready here instead of timing out.
    EXPECT_EQ(sending.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    // get() also rethrows whatever sending threw, so a late error is not lost.
    EXPECT_EQ(sending.get(), Strings{"lead@x.org"});
}

}  // namespace
}  // namespace teskar::api
