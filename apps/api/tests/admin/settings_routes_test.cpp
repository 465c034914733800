/*
 * Tests the settings routes through a running service: personal preferences, e-mail settings, the
 * test e-mail and the e-mail log. Most tests follow one path: store settings with a PUT, compare
 * the answer with a new GET and with the stored row, then look at the audit events. For mail, the
 * saved settings point at a local SMTP server that keeps what it receives, so the tests see what
 * was really sent. The last group adds a private session bus with a keyring and follows the SMTP
 * password from the request to the login.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/db/engine.hpp"
#include "app/db/session.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/end_of_shift.hpp"
#include "app/models/report.hpp"
#include "app/models/user.hpp"
#include "app/text.hpp"
#include "support/closed_port.hpp"
#include "support/private_session_bus.hpp"
#include "support/smtp_server.hpp"
#include "support/system_fixture.hpp"

namespace teskar::test {
namespace {

using api::Json;
using Keys = std::vector<std::string>;
namespace fs = std::filesystem;

// The expected error of a test e-mail when the host or the sender is missing; the cases below
// compare it word for word.
constexpr const char* kSkipped = "SMTP host and sender email must be configured before testing.";

// Returned as text, as scalar() gives it. Tests take it before and after a request to show that no
// audit event was added.
std::string audit_count(const SystemService& service) {
    return service.scalar("SELECT COUNT(*) FROM audit_events");
}

// The newest audit event of that entity type as "entity id|actor|action|note".
std::string last_audit(const SystemService& service, const std::string& entity_type) {
    // The highest id is the newest event. In SQL a NULL in any of the joined columns would make
    // the whole text NULL, so this relies on all four being filled. The entity type is pasted into
    // the query and must be a literal of the test.
    return service.scalar(
        "SELECT entity_id || '|' || actor || '|' || action || '|' || note FROM audit_events "
        "WHERE entity_type = '" +
        entity_type + "' ORDER BY id DESC LIMIT 1");
}

// Settings that send to the local test server without encryption.
Json local_smtp(int port, Json extra = Json::object()) {
    Json body{{"smtp_host", "127.0.0.1"},
              {"smtp_port", port},
              {"security", "None"},
              {"sender_email", "ops@example.org"},
              {"sender_name", "Night Desk"}};
    // Fields in extra replace those of the same name and add the rest: with {"smtp_host", ""} the
    // host becomes empty while port and sender stay.
    body.update(extra);
    return body;
}

// gtest builds a new fixture for each test, so each one starts with its own service and may count
// rows without regard to the others.
class SettingsRoutes : public ::testing::Test {
  protected:
    SystemService service_;
};

// ---- preferences ----

TEST_F(SettingsRoutes, FirstReadOfPreferencesCreatesTheDefaultRow) {
    service_.add_user("newcomer", "client");
    const std::string row_count =
        "SELECT COUNT(*) FROM user_preferences WHERE username = 'newcomer'";
    // Shows that adding the account made no preference row, so the row found later can only come
    // from the GET.
    ASSERT_EQ(service_.scalar(row_count), "0");

    const auto read = service_.get("/preferences/me", "newcomer");
    ASSERT_EQ(read.status, 200) << read.body;
    const Json answer = json_of(read);
    // Keys is a vector, so the order of the fields is compared as well as their names.
    EXPECT_EQ(keys_of(answer), (Keys{"username", "theme", "language", "timezone", "compact_mode",
                                     "receive_eos_email", "updated_at"}));
    EXPECT_EQ(answer["username"], "newcomer");
    EXPECT_EQ(answer["theme"], "night");
    EXPECT_EQ(answer["language"], "en");
    EXPECT_EQ(answer["timezone"], "America/New_York");
    EXPECT_EQ(answer["compact_mode"], false);
    EXPECT_EQ(answer["receive_eos_email"], false);
    // The time itself cannot be foretold; it only has to be readable as a date and time.
    EXPECT_TRUE(api::parse_datetime(answer["updated_at"].get<std::string>()));
    // Committed by the read itself.
    EXPECT_EQ(service_.scalar(row_count), "1");
    // Reads the row itself, so the defaults are shown to be stored and not just filled in for the
    // answer. The false of compact_mode is kept as 0.
    EXPECT_EQ(service_.scalar("SELECT theme || '|' || language || '|' || timezone || '|' || "
                              "compact_mode FROM user_preferences WHERE username = 'newcomer'"),
              "night|en|America/New_York|0");

    // A first write without a read creates the row too.
    service_.add_user("writer", "staff");
    const auto written = service_.put_json("/preferences/me", {{"theme", "system"}}, "writer");
    ASSERT_EQ(written.status, 200) << written.body;
    EXPECT_EQ(service_.scalar("SELECT theme FROM user_preferences WHERE username = 'writer'"),
              "system");
}

TEST_F(SettingsRoutes, PutReplacesEveryPreferenceAndLeftOutOnesTakeTheirDefaults) {
    // The join is needed because receive_eos_email lives in the users table while the other
    // preferences have a table of their own.
    const std::string stored =
        "SELECT p.theme || '|' || p.language || '|' || p.timezone || '|' || p.compact_mode || '|' "
        "|| u.receive_eos_email FROM user_preferences p JOIN users u ON u.username = p.username "
        "WHERE p.username = 'manager'";
    // A name the time-zone database does not know is kept as sent.
    const auto full = service_.put_json("/preferences/me", {{"theme", "system"},
                                                            {"language", "de"},
                                                            {"timezone", "Mars/Olympus_Mons"},
                                                            {"compact_mode", true},
                                                            {"receive_eos_email", true}});
    ASSERT_EQ(full.status, 200) << full.body;
    Json answer = json_of(full);
    // The time differs on each run, so it is taken out before the whole answer is compared.
    answer.erase("updated_at");
    EXPECT_EQ(answer, Json::parse(R"({"username": "manager", "theme": "system", "language": "de",
        "timezone": "Mars/Olympus_Mons", "compact_mode": true, "receive_eos_email": true})"));
    EXPECT_EQ(service_.scalar(stored), "system|de|Mars/Olympus_Mons|1|1");
    // The note names theme, language and time zone; the two switches changed as well but do not
    // appear in it.
    EXPECT_EQ(last_audit(service_, "preference"),
              "manager|manager|Preferences updated|theme=system; language=de; "
              "timezone=Mars/Olympus_Mons");

    // Only the theme is sent, and the stored row goes from "system|de|Mars/Olympus_Mons|1|1" to
    // "day|en|America/New_York|0|0". A client that wants to keep a preference must send it again.
    const auto partial = service_.put_json("/preferences/me", {{"theme", "day"}});
    ASSERT_EQ(partial.status, 200) << partial.body;
    answer = json_of(partial);
    EXPECT_EQ(answer["theme"], "day");
    EXPECT_EQ(answer["language"], "en");
    EXPECT_EQ(answer["timezone"], "America/New_York");
    EXPECT_EQ(answer["compact_mode"], false);
    EXPECT_EQ(answer["receive_eos_email"], false);
    EXPECT_EQ(service_.scalar(stored), "day|en|America/New_York|0|0");
    EXPECT_EQ(last_audit(service_, "preference"),
              "manager|manager|Preferences updated|theme=day; language=en; "
              "timezone=America/New_York");

    const auto reread = service_.get("/preferences/me");
    ASSERT_EQ(reread.status, 200);
    // The comparison includes updated_at, so a read of an existing row must not touch it.
    EXPECT_EQ(json_of(reread), json_of(partial));
}

TEST_F(SettingsRoutes, InvalidPreferencesAreRefusedAndChangeNothing) {
    // Each value differs from its default, so a refused request that reset even one field would be
    // noticed.
    const Json kept{{"theme", "day"},
                    {"language", "fr"},
                    {"timezone", "Europe/Paris"},
                    {"compact_mode", true},
                    {"receive_eos_email", true}};
    const auto saved = service_.put_json("/preferences/me", kept);
    ASSERT_EQ(saved.status, 200) << saved.body;
    const std::string audits = audit_count(service_);

    // Each body is paired with the field the error must name. Theme and language are compared with
    // case, so "Day" and "EN" fail although "day" and "en" are accepted. The time zone fails when
    // empty and at 81 characters, one more than allowed.
    const std::vector<std::pair<Json, std::string>> cases = {
        {{{"theme", "dusk"}}, "theme"},
        {{{"theme", "Day"}}, "theme"},
        {{{"theme", 1}}, "theme"},
        {{{"language", "pt"}}, "language"},
        {{{"language", "EN"}}, "language"},
        {{{"timezone", ""}}, "timezone"},
        {{{"timezone", std::string(81, 'z')}}, "timezone"},
        {{{"compact_mode", "sometimes"}}, "compact_mode"},
        // A valid field does not carry an invalid one through.
        {{{"theme", "night"}, {"receive_eos_email", "maybe"}}, "receive_eos_email"},
    };
    for (const auto& [body, field] : cases) {
        SCOPED_TRACE(body.dump());
        const auto refused = service_.put_json("/preferences/me", body);
        ASSERT_EQ(refused.status, 422) << refused.body;
        const Json detail = json_of(refused)["detail"];
        ASSERT_TRUE(detail.is_array() && !detail.empty()) << refused.body;
        // The location is the path to the field, for example ["body", "theme"], which lets a
        // client mark the right input.
        EXPECT_EQ(detail[0]["loc"], Json::array({"body", field})) << refused.body;
    }
    // updated_at is part of the comparison, so even a write that changed nothing but the time
    // would fail here.
    EXPECT_EQ(json_of(service_.get("/preferences/me")), json_of(saved));
    EXPECT_EQ(audit_count(service_), audits);

    // The longest time-zone text is allowed.
    const std::string longest(80, 'z');
    const auto edge = service_.put_json("/preferences/me", {{"timezone", longest}});
    ASSERT_EQ(edge.status, 200) << edge.body;
    EXPECT_EQ(json_of(edge)["timezone"], longest);
}

// A full-row write of the account would overwrite a password changed meanwhile; the
// trigger refuses any write that names another column of the users row.
TEST_F(SettingsRoutes, PreferencesWriteOnlyTheOptInColumnOfTheAccount) {
    // SQLite fires this trigger when a listed column stands in the SET clause, even if its value
    // stays the same. Comparing the row before and after would miss such a write; RAISE(ABORT)
    // makes the request itself fail.
    service_.execute(
        "CREATE TRIGGER account_kept BEFORE UPDATE OF username, email, password_hash, role, "
        "active, must_reset_password, created_at ON users "
        "BEGIN SELECT RAISE(ABORT, 'the preferences rewrote the account'); END");
    const std::string before = service_.scalar(
        "SELECT password_hash || '|' || role FROM users WHERE username = 'manager'");
    // receive_eos_email is the one preference kept on the account row, so sending it makes the
    // service write to users.
    const auto opted_in = service_.put_json("/preferences/me", {{"receive_eos_email", true}});
    ASSERT_EQ(opted_in.status, 200) << opted_in.body;
    EXPECT_EQ(json_of(opted_in)["receive_eos_email"], true);
    EXPECT_EQ(service_.scalar("SELECT receive_eos_email FROM users WHERE username = 'manager'"),
              "1");
    EXPECT_EQ(service_.scalar(
                  "SELECT password_hash || '|' || role FROM users WHERE username = 'manager'"),
              before);
}

// ---- e-mail settings ----

TEST_F(SettingsRoutes, PutStoresEveryFieldAsSentEvenWithDeliveryOff) {
    const auto initial = service_.get("/email/settings");
    ASSERT_EQ(initial.status, 200) << initial.body;
    // password_source is the only word about the password in the answer; there is no smtp_password
    // field.
    EXPECT_EQ(keys_of(json_of(initial)),
              (Keys{"id", "enabled", "smtp_host", "smtp_port", "security", "smtp_username",
                    "sender_email", "sender_name", "report_recipients", "dispatch_recipients",
                    "eos_recipients", "send_eos_on_submit", "updated_at", "updated_by",
                    "password_source"}));

    // Blanks and repeats are kept here; they are dealt with when the settings are used.
    const Json full{{"enabled", false},
                    {"smtp_host", " smtp.example.org "},
                    {"smtp_port", 2525},
                    {"security", "SSL"},
                    {"smtp_username", "mailer"},
                    {"sender_email", "ops@example.org"},
                    {"sender_name", "Nachtdienst · Nord"},
                    {"report_recipients", {"a@example.org", "A@example.org"}},
                    {"dispatch_recipients", {"d@example.org"}},
                    {"eos_recipients", {"e1@example.org", "e2@example.org"}},
                    {"send_eos_on_submit", true},
                    {"not_a_field", "ignored"}};
    // The body holds "not_a_field" as well. The request succeeds, and the comparison below shows
    // that the unknown name does not come back.
    const auto saved = service_.put_json("/email/settings", full);
    ASSERT_EQ(saved.status, 200) << saved.body;
    Json answer = json_of(saved);
    EXPECT_TRUE(api::parse_datetime(answer["updated_at"].get<std::string>()));
    answer.erase("updated_at");
    // The blanks around the host and the two spellings of one address must come back exactly as
    // sent.
    EXPECT_EQ(answer, Json::parse(R"({"id": 1, "enabled": false, "smtp_host": " smtp.example.org ",
        "smtp_port": 2525, "security": "SSL", "smtp_username": "mailer",
        "sender_email": "ops@example.org", "sender_name": "Nachtdienst · Nord",
        "report_recipients": ["a@example.org", "A@example.org"],
        "dispatch_recipients": ["d@example.org"],
        "eos_recipients": ["e1@example.org", "e2@example.org"], "send_eos_on_submit": true,
        "updated_by": "manager", "password_source": "Not configured"})"));
    EXPECT_EQ(json_of(service_.get("/email/settings")), json_of(saved));
    EXPECT_EQ(service_.scalar("SELECT smtp_host || '|' || smtp_port || '|' || security || '|' || "
                              "sender_name || '|' || send_eos_on_submit FROM email_settings"),
              " smtp.example.org |2525|SSL|Nachtdienst · Nord|1");
    // The list is stored as JSON text in one column. It is parsed before comparing, so spacing in
    // the stored text does not matter.
    EXPECT_EQ(Json::parse(service_.scalar("SELECT report_recipients FROM email_settings")),
              Json::array({"a@example.org", "A@example.org"}));
    // The settings are a single row with id 1, which each save writes over.
    EXPECT_EQ(service_.scalar("SELECT COUNT(*) FROM email_settings"), "1");
    // The note writes the switch as "False" with a capital and shows the host with its blanks,
    // just as stored.
    EXPECT_EQ(last_audit(service_, "email-settings"),
              "1|manager|Email settings updated|enabled=False; host= smtp.example.org ; "
              "security=SSL");

    // Sent by another account, so both updated_by and the actor in the audit must change with the
    // caller.
    const auto switched_on = service_.put_json("/email/settings", {{"enabled", true}}, "user1");
    ASSERT_EQ(switched_on.status, 200) << switched_on.body;
    answer = json_of(switched_on);
    answer.erase("updated_at");
    // Every field left out went back to its default.
    EXPECT_EQ(answer, Json::parse(R"({"id": 1, "enabled": true, "smtp_host": "", "smtp_port": 587,
        "security": "STARTTLS", "smtp_username": "", "sender_email": "",
        "sender_name": "Y.M.I.R. FOLM", "report_recipients": [], "dispatch_recipients": [],
        "eos_recipients": [], "send_eos_on_submit": false, "updated_by": "user1",
        "password_source": "Not configured"})"));
    EXPECT_EQ(last_audit(service_, "email-settings"),
              "1|user1|Email settings updated|enabled=True; host=; security=STARTTLS");
}

TEST_F(SettingsRoutes, InvalidEmailSettingsAreRefusedAndChangeNothing) {
    // A stored state that differs from the defaults, so that a refused request resetting fields
    // would show.
    const auto saved = service_.put_json("/email/settings", local_smtp(2525, {{"enabled", true}}));
    ASSERT_EQ(saved.status, 200) << saved.body;
    const std::string audits = audit_count(service_);

    // One bad address refuses the whole list, even beside a good one, and a single text is not
    // taken for a list. Ports 0 and 65536 lie just outside the range, and the lengths 161 and 501
    // are one over their limits. The security names are compared with case, so "starttls" fails.
    const std::vector<std::pair<Json, std::string>> cases = {
        {{{"report_recipients", {"ops@example.org", "not-an-address"}}}, "report_recipients"},
        {{{"dispatch_recipients", {"ops@"}}}, "dispatch_recipients"},
        {{{"eos_recipients", {"two words@example.org"}}}, "eos_recipients"},
        {{{"report_recipients", "ops@example.org"}}, "report_recipients"},
        {{{"security", "TLS"}}, "security"},
        {{{"security", "starttls"}}, "security"},
        {{{"security", ""}}, "security"},
        {{{"smtp_port", 0}}, "smtp_port"},
        {{{"smtp_port", 65536}}, "smtp_port"},
        {{{"smtp_port", -25}}, "smtp_port"},
        {{{"sender_name", std::string(161, 'n')}}, "sender_name"},
        {{{"smtp_password", std::string(501, 'p')}}, "smtp_password"},
    };
    for (const auto& [body, field] : cases) {
        SCOPED_TRACE(body.dump());
        const auto refused = service_.put_json("/email/settings", body);
        ASSERT_EQ(refused.status, 422) << refused.body;
        const Json detail = json_of(refused)["detail"];
        ASSERT_TRUE(detail.is_array() && !detail.empty()) << refused.body;
        // Only the field name is compared, not the whole path, so an error inside a recipient list
        // may also give the position of the entry.
        EXPECT_EQ(detail[0]["loc"][1], field) << refused.body;
    }
    EXPECT_EQ(json_of(service_.get("/email/settings")), json_of(saved));
    EXPECT_EQ(audit_count(service_), audits);

    // The last values inside the limits, the counterparts of 0, 65536 and 161 characters above.
    const std::vector<Json> edges = {
        {{"smtp_port", 1}}, {{"smtp_port", 65535}}, {{"sender_name", std::string(160, 'n')}}};
    for (const Json& body : edges) {
        SCOPED_TRACE(body.dump());
        const auto accepted = service_.put_json("/email/settings", body);
        ASSERT_EQ(accepted.status, 200) << accepted.body;
        for (const auto& [field, value] : body.items()) EXPECT_EQ(json_of(accepted)[field], value);
    }
}

// The sender name becomes the From header of every message: a line break in it would
// start a header of its own, so it is refused when saved, not only when mail goes out.
TEST_F(SettingsRoutes, SenderNameWithALineBreakIsRefusedWhenSaved) {
    const auto saved = service_.put_json("/email/settings", local_smtp(2525));
    ASSERT_EQ(saved.status, 200) << saved.body;
    const std::string audits = audit_count(service_);
    // Covers both characters together, each alone, and a break at the very end or start. With the
    // first name the header would end after "Desk" and a Bcc line would follow.
    for (const char* name :
         {"Desk\r\nBcc: all@example.org", "Desk\nBcc: all@example.org", "Desk\r", "\nDesk"}) {
        SCOPED_TRACE(name);
        const auto refused =
            service_.put_json("/email/settings", local_smtp(2525, {{"sender_name", name}}));
        EXPECT_EQ(refused.status, 422) << refused.body;
        // The detail is a plain text here, not the list of field errors that the other refusals in
        // these tests return.
        EXPECT_EQ(json_of(refused),
                  Json({{"detail", "The sender name must not contain line breaks."}}));
    }
    EXPECT_EQ(json_of(service_.get("/email/settings")), json_of(saved));
    EXPECT_EQ(audit_count(service_), audits);
}

// With no credential facility the settings are kept and the reason reaches the editor
// through `updated_by`, cut to its 80 characters (counted as characters, not bytes).
TEST_F(SettingsRoutes, WithoutAVaultAPasswordFailureShowsInUpdatedBy) {
    // Long and unusual enough that finding it in the written data at the end could not be chance.
    const std::string password = "Tr0ub4dor-and-3-in-the-clear";
    service_.add_user("Zoë Ångström", "admin");
    struct Case {
        std::string user;
        Json password;
        std::string updated_by;
    };
    // "manager · " takes 10 of the 80 characters and leaves 70 for the reason, which ends in
    // "TESKAR_SM". "Zoë Ångström · " takes 15 and leaves 65, so it ends in "TESK". That second
    // text is 84 bytes long, because ë, Å, ö and the dot take two bytes each; a cut at 80 bytes
    // would lose "TESK" as well. The 500 characters are the longest password the settings accept.
    const std::vector<Case> cases = {
        {"manager", password,
         "manager · The operating-system credential provider is unavailable. Set TESKAR_SM"},
        {"Zoë Ångström", password,
         "Zoë Ångström · The operating-system credential provider is unavailable. Set TESK"},
        {"Zoë Ångström", std::string(500, 'p'),
         "Zoë Ångström · The operating-system credential provider is unavailable. Set TESK"},
        // Nothing to store: no vault is asked.
        {"manager", "", "manager"},
        {"manager", nullptr, "manager"},
    };
    for (const auto& c : cases) {
        // Cuts the password to 40 characters so that the long one does not flood the failure
        // message.
        SCOPED_TRACE(c.user + " " + c.password.dump().substr(0, 40));
        const Json body = local_smtp(2525, {{"smtp_password", c.password}});
        const auto saved = service_.put_json("/email/settings", body, c.user);
        ASSERT_EQ(saved.status, 200) << saved.body;
        const Json answer = json_of(saved);
        EXPECT_FALSE(answer.contains("smtp_password"));
        EXPECT_EQ(answer["updated_by"], c.updated_by);
        // Counts characters; size() would count bytes and give 84 for the longer name.
        EXPECT_LE(api::utf8_length(answer["updated_by"].get<std::string>()), 80u);
        EXPECT_EQ(answer["smtp_host"], "127.0.0.1");
        // The save succeeded but the password was not kept, and the answer has to say so.
        EXPECT_EQ(answer["password_source"], "Not configured");
        EXPECT_EQ(service_.scalar("SELECT updated_by FROM email_settings"), c.updated_by);
    }
    // Clearing without a vault is no failure of the request either.
    const auto cleared =
        service_.put_json("/email/settings", local_smtp(2525, {{"clear_password", true}}));
    ASSERT_EQ(cleared.status, 200) << cleared.body;
    // Just the name without a reason, unlike a password that could not be stored.
    EXPECT_EQ(json_of(cleared)["updated_by"], "manager");
    EXPECT_FALSE(json_of(cleared).contains("clear_password"));

    // A password that found no vault must not end up anywhere else, neither in the settings nor in
    // any other output collected here.
    EXPECT_EQ(service_.everything_written().find(password), std::string::npos);
}

// ---- test e-mail ----

TEST_F(SettingsRoutes, TestEmailIsSentThroughTheConfiguredServerEvenWithDeliveryOff) {
    const TestSmtpServer smtp(SmtpMode::Plain);
    // The server comes first because its port goes into the settings. Delivery is switched off on
    // purpose: the test e-mail has to go out all the same.
    ASSERT_EQ(
        service_.put_json("/email/settings", local_smtp(smtp.port(), {{"enabled", false}})).status,
        200);
    const std::string audits = audit_count(service_);

    // The two clock readings enclose the request, so the time written in the mail can be checked
    // against them.
    const api::DateTime before = api::utc_now();
    const auto sent = service_.post_json("/email/test", {{"recipient", "Chief@Example.org"}});
    const api::DateTime after = api::utc_now();
    ASSERT_EQ(sent.status, 200) << sent.body;
    EXPECT_EQ(
        json_of(sent),
        Json::parse(R"({"status": "Sent", "recipients": ["Chief@Example.org"], "error": ""})"));

    const auto mails = smtp.messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].mail_from, "ops@example.org");
    // The address reaches the server with its capitals, as typed.
    EXPECT_EQ(mails[0].rcpt_tos, std::vector<std::string>{"Chief@Example.org"});
    EXPECT_EQ(mails[0].parsed["subject"], "Y.M.I.R. FOLM test email");
    EXPECT_EQ(mails[0].parsed["from_name"], "Night Desk");
    EXPECT_EQ(mails[0].parsed["content_type"], "text/plain");
    const std::string text = base64_decode(mails[0].parsed["parts"][0]["payload"]);
    std::smatch found;
    // regex_match has to cover the whole text, so nothing may follow the time line. Both kinds of
    // line ending are accepted. The match refers back into text, which therefore has to stay alive
    // as long as found is used.
    ASSERT_TRUE(std::regex_match(
        text, found,
        std::regex("This is a test message from the locally hosted Y\\.M\\.I\\.R\\. FOLM "
                   "platform\\.\r?\n\r?\nRequested by: manager\r?\nGenerated: "
                   "(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(\\.\\d+)?\\+00:00)\r?\n")))
        << text;
    const auto generated = api::parse_datetime(found[1].str());
    ASSERT_TRUE(generated) << found[1];
    // One second of slack, because the pattern also accepts a time without fractions: a request
    // begun at 10:00:00.7 could print 10:00:00, which is earlier than the reading taken before it.
    EXPECT_GE(*generated, before.plus_seconds(-1));
    EXPECT_LE(*generated, after);

    // A test leaves no trace in the delivery log or the audit.
    EXPECT_EQ(service_.scalar("SELECT (SELECT COUNT(*) FROM email_deliveries) + (SELECT COUNT(*) "
                              "FROM dispatch_email_deliveries) + (SELECT COUNT(*) FROM "
                              "end_of_shift_email_deliveries)"),
              "0");
    EXPECT_EQ(audit_count(service_), audits);
}

TEST_F(SettingsRoutes, TestEmailProblemsComeBackAsFailedOrSkipped) {
    const TestSmtpServer smtp(SmtpMode::Plain);
    // Provides a port where nothing listens; the object stays alive to the end of the test,
    // together with the settings that use its port.
    const ClosedPort closed;
    const int closed_port = closed.port();
    struct Case {
        std::string name;
        Json settings;
        std::string status;
        std::string error;  // "" : any non-empty text
    };
    // The two failures come from trying to send, the three skips from settings that are
    // incomplete. Delivery being on does not turn a missing host into a failure, and a host of
    // blanks, which is stored as sent, counts as missing when it is used.
    const std::vector<Case> cases = {
        {"nothing listens", local_smtp(closed_port), "Failed", ""},
        {"login without password", local_smtp(smtp.port(), {{"smtp_username", "mailer"}}), "Failed",
         "SMTP authentication is configured, but no password is available."},
        {"no host, even with delivery on",
         local_smtp(smtp.port(), {{"smtp_host", ""}, {"enabled", true}}), "Skipped", kSkipped},
        {"host only blanks", local_smtp(smtp.port(), {{"smtp_host", "   "}}), "Skipped", kSkipped},
        {"no sender", local_smtp(smtp.port(), {{"sender_email", ""}}), "Skipped", kSkipped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A PUT replaces all settings, so nothing carries over: the user name "mailer" of the
        // second case is gone in the third.
        ASSERT_EQ(service_.put_json("/email/settings", c.settings).status, 200);
        const auto answered =
            service_.post_json("/email/test", {{"recipient", "chief@example.org"}});
        // A mail that could not be sent is still a successful request; the outcome stands in the
        // body.
        ASSERT_EQ(answered.status, 200) << answered.body;
        const Json answer = json_of(answered);
        EXPECT_EQ(answer["status"], c.status) << answered.body;
        if (c.status == "Skipped") {
            // A skipped answer has no recipients at all, unlike the failed one checked below, so
            // it is compared as a whole.
            EXPECT_EQ(answer, Json({{"status", "Skipped"}, {"error", kSkipped}}));
            continue;
        }
        EXPECT_EQ(keys_of(answer), (Keys{"status", "recipients", "error"}));
        EXPECT_EQ(answer["recipients"], Json::array({"chief@example.org"}));
        if (c.error.empty())
            EXPECT_FALSE(answer["error"].get<std::string>().empty());
        else
            EXPECT_EQ(answer["error"], c.error);
    }
    // The server that was listening got no message either: the login case stopped before handing
    // one over.
    EXPECT_TRUE(smtp.messages().empty());
}

TEST_F(SettingsRoutes, TestEmailToAnInvalidRecipientIsRefused) {
    const TestSmtpServer smtp(SmtpMode::Plain);
    // These settings are able to send, so an address wrongly let through would appear in
    // smtp.messages().
    ASSERT_EQ(service_.put_json("/email/settings", local_smtp(smtp.port())).status, 200);
    for (const Json& body :
         {Json{{"recipient", "not-an-address"}}, Json{{"recipient", ""}},
          Json{{"recipient", "a@b@example.org"}}, Json{{"recipient", nullptr}}, Json::object()}) {
        SCOPED_TRACE(body.dump());
        const auto refused = service_.post_json("/email/test", body);
        ASSERT_EQ(refused.status, 422) << refused.body;
        // A wrong, empty, null or missing recipient is reported at the same place, so a client
        // needs only one way to handle them.
        EXPECT_EQ(json_of(refused)["detail"][0]["loc"], Json::array({"body", "recipient"}));
    }
    EXPECT_TRUE(smtp.messages().empty());
}

// ---- e-mail log ----

TEST_F(SettingsRoutes, EmailLogChecksItsLimitAndKnowsOnlyThreeRecordTypes) {
    api::Report report{.report_id = "RPT-1", .site = "Main Facility"};
    api::DispatchOrder order{.dispatch_id = "DSP-1",
                             .site = "Main Facility",
                             .title = "Gate",
                             .assigned_to = "staff",
                             .created_by = "manager"};
    api::EndOfShift summary{.shift_report_id = "EOS-1",
                            .shift_start = api::utc_now(),
                            .shift_end = api::utc_now(),
                            .dispatcher = "dispatcher"};
    // The delivery rows below refer to these three records by their ids, so the records are stored
    // first.
    service_.add_row(report);
    service_.add_row(order);
    service_.add_row(summary);
    // Each delivery belongs to another kind of record, and the different subjects tell later which
    // one a filter returned.
    api::EmailDelivery report_mail{.report_id = "RPT-1", .subject = "report mail"};
    api::DispatchEmailDelivery dispatch_mail{.dispatch_id = "DSP-1", .subject = "dispatch mail"};
    api::EndOfShiftEmailDelivery summary_mail{.shift_report_id = "EOS-1",
                                              .subject = "summary mail"};
    service_.add_row(report_mail);
    service_.add_row(dispatch_mail);
    service_.add_row(summary_mail);

    // The limit holds for the merged list, not for each kind: limit=1 gives one row although three
    // kinds have one each. 2000 is the highest limit. An unknown record type gives an empty list
    // and no error, and "REPORT" counts as unknown because case matters.
    const std::vector<std::pair<std::string, std::size_t>> listed = {
        {"", 3},
        {"?limit=1", 1},
        {"?limit=2000", 3},
        {"?record_type=dispatch", 1},
        {"?record_type=end-of-shift&limit=5", 1},
        {"?record_type=unknown", 0},
        {"?record_type=REPORT", 0},
    };
    for (const auto& [query, count] : listed) {
        SCOPED_TRACE(query);
        const auto answer = service_.get("/email/log" + query);
        ASSERT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(json_of(answer).size(), count);
    }
    EXPECT_EQ(json_of(service_.get("/email/log?record_type=dispatch"))[0]["subject"],
              "dispatch mail");

    // 0 and 2001 lie just outside the range. An empty limit is refused as well and does not fall
    // back to the default that applies when the parameter is left out.
    for (const std::string limit : {"0", "2001", "-1", "ten", ""}) {
        SCOPED_TRACE("limit=" + limit);
        const auto refused = service_.get("/email/log?limit=" + limit);
        ASSERT_EQ(refused.status, 422) << refused.body;
        EXPECT_EQ(json_of(refused)["detail"][0]["loc"], Json::array({"query", "limit"}));
    }
}

// ---- with a real Secret Service ----

// The service on a private session bus with GNOME Keyring, so the SMTP password goes
// to a real Secret Service; the test server checks the login the service makes with it.
class SettingsRoutesWithSecretService : public ::testing::Test {
  protected:
    // The order matters: the bus must be up and the keyring running before the service starts,
    // because the service receives the bus address in its environment. Without the needed programs
    // the test is skipped, not failed.
    void SetUp() override {
        if (!secret_service_tools_installed())
            GTEST_SKIP() << "needs dbus-daemon and gnome-keyring-daemon";
        bus_.emplace();
        ASSERT_TRUE(bus_->start_keyring());
        service_.emplace(SystemService::Options{
            {{"DBUS_SESSION_BUS_ADDRESS", bus_->address()}}, std::nullopt, {}});
    }

    // Saves and returns the answer. It uses EXPECT because a function with a return value cannot
    // use ASSERT, so a refused save is reported and the caller goes on.
    Json save(const Json& body) {
        const auto saved = service_->put_json("/email/settings", body);
        EXPECT_EQ(saved.status, 200) << saved.body;
        return json_of(saved);
    }
    // The status and error of a test e-mail.
    std::string test_email() {
        const Json answer =
            json_of(service_->post_json("/email/test", {{"recipient", "chief@example.org"}}));
        // Status and error joined by a blank. A success has an empty error and therefore reads
        // "Sent " with the blank at its end.
        return answer["status"].get<std::string>() + " " + answer["error"].get<std::string>();
    }

    // Declared before the service, so it is destroyed after it: the service never outlives the bus
    // it talks to.
    std::optional<PrivateSessionBus> bus_;
    std::optional<SystemService> service_;
};

TEST_F(SettingsRoutesWithSecretService, ThePasswordGoesToTheVaultAndNowhereElse) {
    // Holds a blank, a letter outside ASCII, a quote and markup characters, so any step that
    // escapes or recodes the password on its way would break the login.
    const std::string password = "vault-Pa55 wörd;\"&<secret>";
    const TestSmtpServer smtp(SmtpMode::Plain, "mailer:" + password);
    EXPECT_EQ(json_of(service_->get("/email/settings"))["password_source"], "Not configured");

    const auto saved = service_->put_json(
        "/email/settings",
        local_smtp(smtp.port(), {{"smtp_username", "mailer"}, {"smtp_password", password}}));
    ASSERT_EQ(saved.status, 200) << saved.body;
    const Json answer = json_of(saved);
    EXPECT_FALSE(answer.contains("smtp_password"));
    // Looks for a short piece, because the quote in the password would be escaped in JSON and a
    // search for the whole text would miss it.
    EXPECT_EQ(saved.body.find("Pa55"), std::string::npos);
    EXPECT_EQ(answer["updated_by"], "manager");
    // This text is expected although a Secret Service holds the password here, so it tells that
    // one is stored, not which kind of vault keeps it.
    EXPECT_EQ(answer["password_source"], "Windows Credential Manager");
    const auto reread = service_->get("/email/settings");
    EXPECT_EQ(json_of(reread)["password_source"], "Windows Credential Manager");
    EXPECT_EQ(reread.body.find("Pa55"), std::string::npos);

    // The server accepts the login only with the stored password.
    EXPECT_EQ(test_email(), "Sent ");
    const auto mails = smtp.messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].login, "mailer");

    const std::string written = service_->everything_written();
    EXPECT_NE(written.find("ops@example.org"), std::string::npos);  // the search does see the data
    EXPECT_EQ(written.find(password), std::string::npos);
    // Stops before the ö and the quote, so it also finds a copy in which those characters were
    // written in escaped form.
    EXPECT_EQ(written.find("Pa55 w"), std::string::npos);
}

TEST_F(SettingsRoutesWithSecretService, ClearingRemovesThePasswordBeforeANewOneIsStored) {
    // Each server accepts only its own password, so a successful login shows which of the two the
    // service took from the vault.
    const TestSmtpServer first(SmtpMode::Plain, "mailer:first-secret");
    const TestSmtpServer second(SmtpMode::Plain, "mailer:second-secret");

    EXPECT_EQ(
        save(local_smtp(first.port(), {{"smtp_username", "mailer"},
                                       {"smtp_password", "first-secret"}}))["password_source"],
        "Windows Credential Manager");
    EXPECT_EQ(test_email(), "Sent ");

    // Both at once: the old entry goes, the new one is stored.
    Json replaced = save(local_smtp(second.port(), {{"smtp_username", "mailer"},
                                                    {"clear_password", true},
                                                    {"smtp_password", "second-secret"}}));
    EXPECT_EQ(replaced["password_source"], "Windows Credential Manager");
    EXPECT_EQ(replaced["updated_by"], "manager");
    // Would fail if the first password were still in use, or if the clearing had happened after
    // the storing and removed the new one.
    EXPECT_EQ(test_email(), "Sent ");
    ASSERT_EQ(second.messages().size(), 1u);
    EXPECT_EQ(second.messages()[0].login, "mailer");

    const Json cleared =
        save(local_smtp(second.port(), {{"smtp_username", "mailer"}, {"clear_password", true}}));
    EXPECT_EQ(cleared["password_source"], "Not configured");
    // The user name is still set, so a login is wanted but there is nothing to log in with. The
    // service reports this and does not try to send without a login.
    EXPECT_EQ(test_email(),
              "Failed SMTP authentication is configured, but no password is available.");

    // Nothing left to remove: the request still succeeds.
    const Json again = save(local_smtp(second.port(), {{"clear_password", true}}));
    // No reason is added after the name, so clearing an empty vault does not count as a failure.
    EXPECT_EQ(again["updated_by"], "manager");
    EXPECT_EQ(again["password_source"], "Not configured");
    // One mail each in the whole test: the first server got nothing after the switch, and the
    // failed attempt left nothing at the second.
    EXPECT_EQ(first.messages().size(), 1u);
    EXPECT_EQ(second.messages().size(), 1u);
}

}  // namespace
}  // namespace teskar::test
