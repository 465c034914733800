/*
 * Overwrites the stored e-mail settings with an edited set and sends a test message with the
 * settings in force. The password takes a separate path: it goes to the credential vault, while
 * the row and the audit entry are written through the session without it. A vault failure does not
 * stop the save but shows up in `updated_by`. The test reports e-mail problems as an outcome
 * instead of throwing them.
 */
#include "app/services/email/email_settings_admin.hpp"

#include "app/errors.hpp"
#include "app/services/audit.hpp"
#include "app/text.hpp"

namespace teskar::api {
namespace {

// What `updated_by` holds at most.
constexpr std::size_t kUpdatedByLength = 80;

// The user name stands first, so when the whole is too long the end of the failure text is lost
// before the name is.
std::string updated_by_with_failure(const std::string& username, const std::string& message) {
    return utf8_prefix(username + " \u00B7 " + utf8_prefix(message, 80), kUpdatedByLength);
}

}  // namespace

EmailSettings replace_email_settings(db::Session& session, const EmailSources& sources,
                                     const EmailSettingsChange& change, const User& editor) {
    // The name goes into the From header of every message, where a line break would
    // start a header of its own.
    if (change.sender_name.find_first_of("\r\n") != std::string::npos)
        throw invalid("The sender name must not contain line breaks.");
    // May commit the session when it has to create row 1, so it runs before anything is changed
    // here.
    EmailSettings row = get_email_settings(session, sources.settings);
    row.enabled = change.enabled;
    row.smtp_host = change.smtp_host;
    row.smtp_port = change.smtp_port;
    row.security = change.security;
    row.smtp_username = change.smtp_username;
    row.sender_email = change.sender_email;
    row.sender_name = change.sender_name;
    row.report_recipients = change.report_recipients;
    row.dispatch_recipients = change.dispatch_recipients;
    row.eos_recipients = change.eos_recipients;
    row.send_eos_on_submit = change.send_eos_on_submit;
    row.updated_by = editor.username;
    // Clearing comes before saving, so a change that asks for both ends with the new password
    // stored instead of deleted.
    if (change.clear_password) clear_smtp_password(sources.vault);
    // An absent or empty password leaves the vault entry as it is.
    if (const auto& password = change.smtp_password; password && !password->empty())
        if (const CredentialChange saved = save_smtp_password(*password, sources.vault);
            !saved.success)
            row.updated_by = updated_by_with_failure(editor.username, saved.message);
    // Has to follow the vault steps, which may still change `updated_by`.
    session.update(row);
    // Records the plain user name, not `row.updated_by`, which may carry a failure text.
    audit(session, {std::string(audit_entity::kEmailSettings), "1", editor.username,
                    std::string(audit_action::kEmailSettingsUpdated), "", "", "",
                    "enabled=" + flag_text(row.enabled) + "; host=" + row.smtp_host +
                        "; security=" + row.security});
    return row;
}

TestEmailOutcome send_test_email(db::Session& session, const EmailSources& sources,
                                 const User& requester, const std::string& recipient) {
    const EffectiveEmailSettings settings = effective_email_settings(session, sources.settings);
    if (settings.smtp_host.empty() || settings.sender_email.empty())
        return {.status = "Skipped",
                .error = "SMTP host and sender email must be configured before testing."};
    const std::string generated = to_utc_offset_text(session.now());
    const std::string body =
        "This is a test message from the locally hosted Y.M.I.R. FOLM platform.\n\n"
        "Requested by: " +
        requester.username + "\nGenerated: " + generated + "\n";
    try {
        // The final `true` skips the check for enabled delivery, so settings can be tried out
        // before it is switched on.
        const auto sent =
            send_message(session, sources, {recipient}, "Y.M.I.R. FOLM test email", body, {}, true);
        return {.status = "Sent", .recipients = sent};
    } catch (const EmailError& error) {
        // Gives the recipient as typed, whereas "Sent" gives the normalised list. Exceptions other
        // than EmailError pass through to the caller.
        return {.status = "Failed", .recipients = {{recipient}}, .error = error.what()};
    }
}

}  // namespace teskar::api
