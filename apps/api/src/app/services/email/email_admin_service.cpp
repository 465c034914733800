/*
 * Keeps the SMTP settings in one database row, finds the password that goes with them, and sends
 * messages. The row is created from the environment settings on first use and afterwards read
 * through effective_email_settings, which trims texts and fills in defaults, so senders work with
 * those values and not with the raw row. The password is not part of the row: it is looked up at
 * each send from the environment, the settings or the credential vault. send_message brings both
 * together, checks them and hands the finished message to the SMTP client.
 */
#include "app/services/email/email_admin_service.hpp"

#include <cstdlib>
#include <set>

#include "app/config/settings.hpp"
#include "app/services/email/smtp_client.hpp"
#include "app/text.hpp"

namespace teskar::api {
namespace {

constexpr const char* kDefaultSenderName = "Y.M.I.R. FOLM";
constexpr int kDefaultPort = 587;

// A stored recipient list: its strings, and the text form of anything else in it.
std::vector<std::string> texts_of(const Json& list) {
    // A lone string counts as a list of one, and nulls are dropped. The list ["a", 5, null] gives
    // "a" and "5".
    std::vector<std::string> texts;
    if (list.is_string()) texts.push_back(list.get<std::string>());
    if (!list.is_array()) return texts;
    for (const Json& item : list)
        if (!item.is_null())
            texts.push_back(item.is_string() ? item.get<std::string>() : item.dump());
    return texts;
}

std::string environment_password() {
    // getenv returns null for an unset variable, which must not reach std::string; unset and empty
    // both come out as empty.
    const char* value = std::getenv("TESKAR_SMTP_PASSWORD");
    return value ? value : "";
}

std::string vault_password(CredentialVault& vault) {
    // The vault's other operations may be called only when it is available, so this test comes
    // first.
    if (!vault.available()) return "";
    try {
        return vault.read(kSmtpVaultService, kSmtpVaultAccount).value_or("");
    } catch (const VaultError&) {
        // A failing vault looks the same as one without an entry here; password_source is where
        // the two are told apart.
        return "";
    }
}

}  // namespace

EmailSettings initial_email_settings(const Settings& settings) {
    EmailSettings row;
    // The table holds a single settings row, and get_email_settings looks it up under this same
    // id.
    row.id = 1;
    row.enabled = settings.smtp_enabled;
    row.smtp_host = settings.smtp_host;
    row.smtp_port = settings.smtp_port;
    row.security = settings.smtp_security;
    row.smtp_username = settings.smtp_username;
    row.sender_email = settings.smtp_sender_email;
    row.sender_name = settings.smtp_sender_name;
    row.report_recipients = settings.global_report_recipients();
    row.dispatch_recipients = settings.global_dispatch_recipients();
    // The end-of-shift recipients take nothing from the environment: they start empty, with
    // sending on submit turned off.
    row.eos_recipients = Json::array();
    row.send_eos_on_submit = false;
    row.updated_by = "Environment import";
    return row;
}

// Accepts semicolons and line breaks as separators besides commas, and drops repeats without
// regard to letter case. The first spelling and the order of first appearance are kept: "Ann;bob"
// followed by "ANN" gives "Ann" and "bob".
std::vector<std::string> normalize_recipients(const std::vector<std::string>& values) {
    std::vector<std::string> kept;
    std::set<std::string> seen;
    for (std::string value : values) {
        for (char& c : value)
            if (c == ';' || c == '\n') c = ',';
        // The lower-case key is made before the piece is moved, and insert reports whether that
        // key is new.
        for (std::string& piece : split_list(value))
            if (seen.insert(to_lower(piece)).second) kept.push_back(std::move(piece));
    }
    return kept;
}

EmailSettings get_email_settings(db::Session& session, const Settings& settings) {
    bool made = false;
    // The callback runs only when row 1 is missing, so `made` tells a fresh row from one that was
    // already stored.
    EmailSettings row = session.get_or_add<EmailSettings>(std::int64_t{1}, [&] {
        made = true;
        return initial_email_settings(settings);
    });
    // Stored at once, so that the slow work readers go on to (an SMTP exchange) holds no
    // write transaction.
    if (made) session.commit();
    return row;
}

EffectiveEmailSettings effective_email_settings(db::Session& session, const Settings& settings) {
    const EmailSettings row = get_email_settings(session, settings);
    EffectiveEmailSettings effective;
    effective.enabled = row.enabled;
    effective.smtp_host = trim(row.smtp_host);
    // A stored port of 0 means not set and becomes 587.
    effective.smtp_port = row.smtp_port == 0 ? kDefaultPort : row.smtp_port;
    // Blank texts count as missing: a security of two spaces trims to empty and becomes STARTTLS.
    // An unknown word is passed on unchanged and refused by send_message.
    effective.security = trim(row.security).empty() ? "STARTTLS" : trim(row.security);
    effective.smtp_username = trim(row.smtp_username);
    effective.sender_email = trim(row.sender_email);
    effective.sender_name =
        trim(row.sender_name).empty() ? kDefaultSenderName : trim(row.sender_name);
    effective.report_recipients = normalize_recipients(texts_of(row.report_recipients));
    effective.dispatch_recipients = normalize_recipients(texts_of(row.dispatch_recipients));
    effective.eos_recipients = normalize_recipients(texts_of(row.eos_recipients));
    effective.send_eos_on_submit = row.send_eos_on_submit;
    return effective;
}

// The first source with a non-empty password wins: the process environment, then the loaded
// settings, then the vault. The environment is read on every call, so nothing is cached between
// sends.
std::string get_smtp_password(const EmailSources& sources) {
    if (std::string password = environment_password(); !password.empty()) return password;
    if (!sources.settings.smtp_password.empty()) return sources.settings.smtp_password;
    return vault_password(sources.vault);
}

std::string password_source(const EmailSources& sources) {
    // Follows the order of get_smtp_password, so the answer names the source a send would use; a
    // change to one order belongs in both.
    if (!environment_password().empty() || !sources.settings.smtp_password.empty())
        return "Environment variable";
    if (!sources.vault.available()) return "Not configured";
    try {
        const auto stored = sources.vault.read(kSmtpVaultService, kSmtpVaultAccount);
        // An entry holding an empty secret counts as not configured, just as get_smtp_password
        // would get nothing usable from it.
        return stored && !stored->empty() ? "Windows Credential Manager" : "Not configured";
    } catch (const VaultError&) {
        return "Credential provider unavailable";
    }
}

CredentialChange save_smtp_password(const std::string& password, CredentialVault& vault) {
    // An empty password is refused before the vault is touched, so an entry stored earlier stays
    // as it is.
    if (password.empty()) return {false, "No SMTP password was provided."};
    if (!vault.available())
        return {false,
                "The operating-system credential provider is unavailable. Set "
                "TESKAR_SMTP_PASSWORD in apps/api/.env instead."};
    try {
        vault.write(kSmtpVaultService, kSmtpVaultAccount, password);
        return {true, "SMTP password saved in the operating-system credential vault."};
    } catch (const VaultError& error) {
        return {false,
                std::string("The credential vault could not save the password: ") + error.what()};
    }
}

CredentialChange clear_smtp_password(CredentialVault& vault) {
    if (!vault.available())
        return {false, "The operating-system credential provider is unavailable."};
    try {
        // Removing a missing entry is a VaultError as well, so clearing twice reports failure the
        // second time.
        vault.remove(kSmtpVaultService, kSmtpVaultAccount);
        return {true, "Stored SMTP password removed."};
    } catch (const VaultError& error) {
        return {false, std::string("No stored password was removed: ") + error.what()};
    }
}

std::vector<std::string> send_message(db::Session& session, const EmailSources& sources,
                                      const std::vector<std::string>& recipients,
                                      const std::string& subject, const std::string& body,
                                      const std::vector<EmailAttachment>& attachments,
                                      bool ignore_enabled) {
    // The settings are copied out as plain values, so the checks below need no further database
    // read.
    const EffectiveEmailSettings settings = effective_email_settings(session, sources.settings);
    // No transaction (on SQLite: the write lock) stays open during the SMTP exchange,
    // and no pooled connection waits with it.
    session.commit_and_release();
    // Normalised again because callers may pass raw lists; the result is both what the message is
    // addressed to and what is returned.
    std::vector<std::string> to = normalize_recipients(recipients);
    if (to.empty()) throw EmailError("No valid email recipients were configured.");
    // With ignore_enabled a message goes out although automatic delivery is off; the other checks
    // still apply.
    if (!ignore_enabled && !settings.enabled)
        throw EmailError("Automatic SMTP delivery is disabled.");
    if (settings.smtp_host.empty() || settings.sender_email.empty())
        throw EmailError("SMTP host and sender email are required.");
    // StartTls only fills the field until the configured value has been parsed and set below. The
    // password is fetched after the commit, so a slow vault holds up no transaction.
    SmtpServer server{settings.smtp_host, settings.smtp_port, SmtpSecurity::StartTls,
                      settings.smtp_username, get_smtp_password(sources)};
    // Without a username no password is required; with one, an empty password stops the send
    // before any connection is made.
    if (!server.username.empty() && server.password.empty())
        throw EmailError("SMTP authentication is configured, but no password is available.");
    const auto security = parse_smtp_security(settings.security);
    // Anything unknown would go out in clear text.
    if (!security)
        throw EmailError("The SMTP security setting \"" + settings.security +
                         "\" is not one of STARTTLS, SSL or None.");
    server.security = *security;

    const std::string message =
        render_email_message({settings.sender_name, settings.sender_email, to, subject, body,
                              attachments, session.now()});
    // The recipients are returned only when this call comes back normally; an exception from it
    // passes to the caller, and attempt_delivery records it as Failed.
    send_smtp(server, settings.sender_email, to, message);
    return to;
}

}  // namespace teskar::api
