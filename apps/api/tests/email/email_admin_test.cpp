/*
 * Checks how recipient texts become address lists, where the SMTP password comes from and how it
 * is saved or cleared, and how the stored e-mail settings row is created and read. The password
 * tests build a vault from a VaultState, and those that look the password up also fix the
 * environment through PasswordVariable before they call the service functions. Most tests walk a
 * table of cases and name the running case with SCOPED_TRACE. The row tests need a real database
 * and run once per backend, opening sessions on the fixture's engine.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "app/config/settings.hpp"
#include "app/db/schema.hpp"
#include "app/services/email/email_admin_service.hpp"
#include "support/backend_fixtures.hpp"
#include "support/db_test_database.hpp"
#include "support/memory_credential_vault.hpp"

namespace teskar::api {
namespace {

using Strings = std::vector<std::string>;
using test::Backend;

// Sets TESKAR_SMTP_PASSWORD (nothing: unset) for the object's life.
class PasswordVariable {
  public:
    // The old value is copied into a string before the variable changes, because the pointer from
    // getenv may no longer be valid after setenv or unsetenv.
    explicit PasswordVariable(const std::optional<std::string>& value) {
        if (const char* old = std::getenv(kName)) old_ = old;
        value ? ::setenv(kName, value->c_str(), 1) : ::unsetenv(kName);
    }
    // An empty old_ means the variable did not exist before, so it is removed again rather than
    // set to an empty text. Nested objects must end in reverse order, which block scope gives
    // them.
    ~PasswordVariable() { old_ ? ::setenv(kName, old_->c_str(), 1) : ::unsetenv(kName); }

  private:
    static constexpr const char* kName = "TESKAR_SMTP_PASSWORD";
    std::optional<std::string> old_;
};

TEST(NormalizeRecipients, SplitsTrimsAndDropsRepeatsIgnoringCase) {
    const std::vector<std::pair<Strings, Strings>> cases = {
        // The second text repeats the second address in other letters.
        {{"ops@x.org;lead@x.org", "LEAD@x.org, night@x.org"},
         {"ops@x.org", "lead@x.org", "night@x.org"}},
        {{"\n ops@x.org \n\n, ,lead@x.org;\r\n"}, {"ops@x.org", "lead@x.org"}},
        // The first form met is kept.
        {{"Ops@X.org", "ops@x.org;OPS@x.ORG"}, {"Ops@X.org"}},
        {{"", " ; , \n"}, {}},
        {{}, {}},
        // No address check here.
        {{"not an address"}, {"not an address"}},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(::testing::PrintToString(input));
        EXPECT_EQ(normalize_recipients(input), expected);
    }
}

// Describes a vault instead of holding one, so a table of cases can be const and copied while
// make() gives each run a fresh vault that no earlier case has changed.
struct VaultState {
    // The defaults let a case name only what matters: {} is an available vault with no entry,
    // {false} an unavailable one, and {true, "x"} one that holds x.
    VaultState(bool available = true, std::optional<std::string> entry = std::nullopt,
               std::string failure = "")
        : available(available), entry(std::move(entry)), failure(std::move(failure)) {}

    bool available;
    std::optional<std::string> entry;
    std::string failure;  // non-empty: every vault call fails with it

    std::shared_ptr<MemoryCredentialVault> make() const {
        auto vault = std::make_shared<MemoryCredentialVault>(available);
        // The entry has to go in before fail_with, since a failing vault would refuse this write
        // as well. That order makes it possible to have a vault that holds a password and still
        // fails when asked for it.
        if (entry) vault->write(kSmtpVaultService, kSmtpVaultAccount, *entry);
        vault->fail_with(failure);
        return vault;
    }
};

// The order is environment variable, then setting, then vault, and the first non-empty password
// wins. The password and its source label are asked for separately, so both functions must follow
// the same order.
TEST(SmtpPassword, SourcesAreConsultedInOrder) {
    const VaultState unavailable{false};
    const VaultState empty{};
    const VaultState holding{true, "vault-secret"};
    const VaultState blank_entry{true, ""};
    const VaultState failing{true, "vault-secret", "D-Bus said no"};
    struct Case {
        std::optional<std::string> variable;
        std::string setting;
        VaultState vault;
        std::string password;
        std::string source;
    };
    // An empty variable counts as absent: with "" and "setting-secret" the setting answers, though
    // its label is also "Environment variable". A failing vault does no harm while an earlier
    // source has a password, as in the second case; in the last case nothing else is left, so the
    // label reports the provider and the password is empty.
    const std::vector<Case> cases = {
        {"env-secret", "setting-secret", holding, "env-secret", "Environment variable"},
        {"env-secret", "", failing, "env-secret", "Environment variable"},
        {std::nullopt, "setting-secret", holding, "setting-secret", "Environment variable"},
        {"", "setting-secret", unavailable, "setting-secret", "Environment variable"},
        {std::nullopt, "", unavailable, "", "Not configured"},
        {std::nullopt, "", empty, "", "Not configured"},
        {std::nullopt, "", blank_entry, "", "Not configured"},
        {"", "", holding, "vault-secret", "Windows Credential Manager"},
        {std::nullopt, "", failing, "", "Credential provider unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " / " + c.password);
        // Lives for one pass of the loop, so the next case starts from the environment as it was.
        const PasswordVariable variable(c.variable);
        Settings settings;
        settings.smtp_password = c.setting;
        const auto vault = c.vault.make();
        const EmailSources sources{settings, *vault};
        EXPECT_EQ(get_smtp_password(sources), c.password);
        EXPECT_EQ(password_source(sources), c.source);
    }
}

TEST(SmtpPassword, SavingAnswersEachOutcome) {
    struct Case {
        VaultState vault;
        std::string password;
        CredentialChange expected;
        // Nothing here means the vault is not read back; only the successful save checks what is
        // stored.
        std::optional<std::string> stored_after;
    };
    // The empty password is refused although the vault would accept a write. The third case starts
    // with "old" and must end with "s3cret", so saving replaces an entry. The fourth shows that
    // the vault's own reason is appended to the message.
    const std::vector<Case> cases = {
        {{}, "", {false, "No SMTP password was provided."}, std::nullopt},
        {{false},
         "s3cret",
         {false,
          "The operating-system credential provider is unavailable. Set TESKAR_SMTP_PASSWORD "
          "in apps/api/.env instead."},
         std::nullopt},
        {{true, "old"},
         "s3cret",
         {true, "SMTP password saved in the operating-system credential vault."},
         "s3cret"},
        {{true, std::nullopt, "collection is locked"},
         "s3cret",
         {false, "The credential vault could not save the password: collection is locked"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.message);
        auto vault = c.vault.make();
        const CredentialChange change = save_smtp_password(c.password, *vault);
        EXPECT_EQ(change.success, c.expected.success);
        EXPECT_EQ(change.message, c.expected.message);
        if (c.stored_after) {
            EXPECT_EQ(vault->read(kSmtpVaultService, kSmtpVaultAccount), c.stored_after);
        }
    }
}

TEST(SmtpPassword, ClearingAnswersEachOutcome) {
    struct Case {
        VaultState vault;
        CredentialChange expected;
    };
    // Clearing an empty vault counts as a failure, not as a silent success, and its message
    // carries the account and service names. An unavailable vault gets a fixed text of its own
    // instead of the "No stored password was removed" form.
    const std::vector<Case> cases = {
        {{false, "kept"}, {false, "The operating-system credential provider is unavailable."}},
        {{true, "kept"}, {true, "Stored SMTP password removed."}},
        {{true, std::nullopt},
         {false,
          "No stored password was removed: no password stored for shared-email-account at "
          "TESKAR_PLATFORM_SMTP"}},
        {{true, "kept", "D-Bus said no"}, {false, "No stored password was removed: D-Bus said no"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.message);
        auto vault = c.vault.make();
        const CredentialChange change = clear_smtp_password(*vault);
        EXPECT_EQ(change.success, c.expected.success);
        EXPECT_EQ(change.message, c.expected.message);
    }
    // After a successful clear the password is gone from every source.
    const PasswordVariable unset(std::nullopt);
    auto vault = VaultState{true, "kept"}.make();
    ASSERT_TRUE(clear_smtp_password(*vault).success);
    // Default settings must bring no password either, or the source would read "Environment
    // variable" even though the vault is empty.
    const Settings settings;
    EXPECT_EQ(password_source({settings, *vault}), "Not configured");
    EXPECT_EQ(get_smtp_password({settings, *vault}), "");
}

TEST(InitialEmailSettings, ComeFromTheSmtpSettings) {
    // The values enter as text and are converted on the way: "yes" becomes true and "2525" the
    // number 2525.
    const Settings settings = build_settings({{
        {"smtp_enabled", "yes"},
        {"smtp_host", " mail.example.org "},
        {"smtp_port", "2525"},
        {"smtp_security", "ssl"},
        {"smtp_username", "mailer"},
        {"smtp_password", "never-stored"},
        {"smtp_sender_email", "ops@example.org"},
        {"smtp_sender_name", "Night Desk"},
        {"smtp_report_recipients", "a@x.org; b@x.org\nA@x.org"},
        {"smtp_dispatch_recipients", "d@x.org"},
    }});
    const EmailSettings row = initial_email_settings(settings);
    EXPECT_EQ(row.id, 1);
    EXPECT_TRUE(row.enabled);
    // The spaces around the host survive in the row; trimming is left to effective_email_settings,
    // which a later test covers.
    EXPECT_EQ(row.smtp_host, " mail.example.org ");
    EXPECT_EQ(row.smtp_port, 2525);
    EXPECT_EQ(row.security, "ssl");
    EXPECT_EQ(row.smtp_username, "mailer");
    EXPECT_EQ(row.sender_email, "ops@example.org");
    EXPECT_EQ(row.sender_name, "Night Desk");
    // Split as the settings split them; repeats go only when the lists are used.
    EXPECT_EQ(row.report_recipients, Json({"a@x.org", "b@x.org", "A@x.org"}));
    EXPECT_EQ(row.dispatch_recipients, Json({"d@x.org"}));
    EXPECT_EQ(row.eos_recipients, Json::array());
    EXPECT_FALSE(row.send_eos_on_submit);
    EXPECT_EQ(row.updated_by, "Environment import");
    // The password must not reach the database through this row. Walking the table's column list
    // instead of naming fields means a column added later is compared too.
    for (std::size_t i = 0; i < EmailSettings::table().columns().size(); ++i)
        EXPECT_NE(EmailSettings::table().access(i).get(row),
                  db::Value{std::string("never-stored")});
}

class EmailSettingsRow : public test::BackendDatabaseTest<test::Schema::AllTables> {
  protected:
    // A new session per call lets a test read what was really committed, apart from what another
    // session still holds.
    db::Session open_session() { return db::Session(database_->engine()); }

    const Settings settings_;
};

TEST_P(EmailSettingsRow, MissingRowIsCreatedAndCommittedOnFirstRead) {
    {
        db::Session session = open_session();
        const EmailSettings row = get_email_settings(session, settings_);
        EXPECT_EQ(row.id, 1);
        EXPECT_EQ(row.updated_by, "Environment import");
        // The session goes without a commit of its own.
    }
    // A second session sees the row only if get_email_settings committed it itself, because the
    // first one ended without a commit. The count shows that reading created exactly one row.
    db::Session later = open_session();
    const auto stored = later.get<EmailSettings>(1);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->updated_by, "Environment import");
    EXPECT_EQ(later.query<EmailSettings>().count(), 1);
}

TEST_P(EmailSettingsRow, EffectiveSettingsRepairBlanksAndDefaults) {
    struct Case {
        EmailSettings row;
        EffectiveEmailSettings expected;
    };
    EmailSettings blank;
    blank.smtp_host = "  mail.example.org\t";
    // Port 0 stands for a missing port and must come back as 587, just as the blank security and
    // sender name are replaced by defaults below.
    blank.smtp_port = 0;
    blank.security = "   ";
    blank.smtp_username = " mailer ";
    blank.sender_email = " ops@example.org ";
    blank.sender_name = "   ";
    blank.report_recipients = Json({"a@x.org; B@x.org", "b@x.org\nc@x.org", " "});
    blank.dispatch_recipients = Json::array();
    blank.eos_recipients = Json({"eos@x.org", "EOS@x.org"});
    EffectiveEmailSettings repaired;
    repaired.smtp_host = "mail.example.org";
    repaired.smtp_port = 587;
    repaired.security = "STARTTLS";
    repaired.smtp_username = "mailer";
    repaired.sender_email = "ops@example.org";
    repaired.sender_name = "Y.M.I.R. FOLM";
    repaired.report_recipients = {"a@x.org", "B@x.org", "c@x.org"};
    repaired.eos_recipients = {"eos@x.org"};

    // The counterpart: values that are present stay, and only the spaces around them go. " ssl "
    // becomes "ssl" without a change of case, and 2525 is not replaced by the default port.
    EmailSettings kept;
    kept.enabled = true;
    kept.smtp_port = 2525;
    kept.security = " ssl ";
    kept.sender_name = " Night Desk ";
    kept.send_eos_on_submit = true;
    EffectiveEmailSettings as_kept;
    as_kept.enabled = true;
    as_kept.smtp_port = 2525;
    as_kept.security = "ssl";
    as_kept.sender_name = "Night Desk";
    as_kept.send_eos_on_submit = true;

    for (Case c : std::vector<Case>{{blank, repaired}, {kept, as_kept}}) {
        db::Session session = open_session();
        // Without this the second case would find the first case's row still in the table.
        session.query<EmailSettings>().remove_all();
        session.add(c.row);
        session.commit();
        const EffectiveEmailSettings effective = effective_email_settings(session, settings_);
        EXPECT_EQ(effective.enabled, c.expected.enabled);
        EXPECT_EQ(effective.smtp_host, c.expected.smtp_host);
        EXPECT_EQ(effective.smtp_port, c.expected.smtp_port);
        EXPECT_EQ(effective.security, c.expected.security);
        EXPECT_EQ(effective.smtp_username, c.expected.smtp_username);
        EXPECT_EQ(effective.sender_email, c.expected.sender_email);
        EXPECT_EQ(effective.sender_name, c.expected.sender_name);
        EXPECT_EQ(effective.report_recipients, c.expected.report_recipients);
        EXPECT_EQ(effective.dispatch_recipients, c.expected.dispatch_recipients);
        EXPECT_EQ(effective.eos_recipients, c.expected.eos_recipients);
        EXPECT_EQ(effective.send_eos_on_submit, c.expected.send_eos_on_submit);
    }
}

// TEST_P bodies run only for the parameters they are instantiated with, and this line supplies the
// database backends.
TESKAR_ON_BOTH_BACKENDS(Databases, EmailSettingsRow);

}  // namespace
}  // namespace teskar::api
