#pragma once

#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/models/settings_tables.hpp"
#include "app/services/email/credential_vault.hpp"
#include "app/services/email/email_message.hpp"

namespace teskar::api {

struct Settings;

// The e-mail settings as used for sending, built fresh from row 1 on every use.
struct EffectiveEmailSettings {
    bool enabled = false;
    std::string smtp_host;
    int smtp_port = 587;
    std::string security = "STARTTLS";
    std::string smtp_username;
    std::string sender_email;
    std::string sender_name = "Y.M.I.R. FOLM";
    std::vector<std::string> report_recipients;
    std::vector<std::string> dispatch_recipients;
    std::vector<std::string> eos_recipients;
    bool send_eos_on_submit = false;
};

// The vault entry that holds the SMTP password.
inline constexpr const char* kSmtpVaultService = "TESKAR_PLATFORM_SMTP";
inline constexpr const char* kSmtpVaultAccount = "shared-email-account";

// Every text split at ",", ";" and line feeds, pieces trimmed, empty ones dropped, and
// duplicates (compared without letter case) removed, keeping the first form in order
// of first appearance. No address is checked here.
std::vector<std::string> normalize_recipients(const std::vector<std::string>& values);

// Row 1 as first created from the SMTP settings `settings` (updated_by "Environment
// import").
EmailSettings initial_email_settings(const Settings& settings);

// Where e-mail configuration comes from besides the database: the service settings
// (row 1 is first created from their SMTP values; the setting smtp_password) and the
// credential vault. TESKAR_SMTP_PASSWORD is read from the environment at every use.
struct EmailSources {
    const Settings& settings;
    CredentialVault& vault;
};

// Row 1 of `email_settings`; when missing it is created from the settings and
// committed in `session`.
EmailSettings get_email_settings(db::Session& session, const Settings& settings);

// Row 1 (see get_email_settings) with blanks trimmed, the defaults for an empty port,
// security and sender name, and normalised recipient lists.
EffectiveEmailSettings effective_email_settings(db::Session& session, const Settings& settings);

// The first non-empty of TESKAR_SMTP_PASSWORD, the setting and the vault entry; ""
// when there is none or the vault fails.
std::string get_smtp_password(const EmailSources& sources);

// "Environment variable", "Not configured", "Windows Credential Manager" (the vault
// holds a password) or "Credential provider unavailable" (the vault failed).
std::string password_source(const EmailSources& sources);

struct CredentialChange {
    bool success = false;
    std::string message;
};

// Stores `password` as the vault entry; vault failures become the message.
CredentialChange save_smtp_password(const std::string& password, CredentialVault& vault);

// Deletes the vault entry; a missing entry is reported like a vault failure.
CredentialChange clear_smtp_password(CredentialVault& vault);

// Sends one message to the normalised `recipients` with the settings of row 1 (which
// may be created and committed in `session`) and answers the list it was sent to.
// Throws EmailError with a text for people on every failure: no recipients, delivery
// disabled (unless `ignore_enabled`), no host or sender, a user name without password,
// an unknown security word, an invalid address or header text, and any error of the
// SMTP exchange. Blocks its thread for the exchange (25 s per network wait at most);
// `session` is committed and its connection given back before it, so call this after
// committing your own changes.
std::vector<std::string> send_message(db::Session& session, const EmailSources& sources,
                                      const std::vector<std::string>& recipients,
                                      const std::string& subject, const std::string& body,
                                      const std::vector<EmailAttachment>& attachments = {},
                                      bool ignore_enabled = false);

}  // namespace teskar::api
