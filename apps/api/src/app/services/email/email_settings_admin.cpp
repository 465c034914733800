#include "app/services/email/email_settings_admin.hpp"

#include "app/db/row_json.hpp"
#include "app/errors.hpp"
#include "app/services/audit.hpp"
#include "app/text.hpp"

namespace teskar::api {
namespace {

// What `updated_by` holds at most.
constexpr std::size_t kUpdatedByLength = 80;

std::string updated_by_with_failure(const std::string& username, const std::string& message) {
    return utf8_prefix(username + " \u00B7 " + utf8_prefix(message, 80), kUpdatedByLength);
}

}  // namespace

Json email_settings_source(const EmailSettings& row, const EmailSources& sources) {
    Json source = db::row_to_json(row);
    source["password_source"] = password_source(sources);
    return source;
}

EmailSettings replace_email_settings(db::Session& session, const EmailSources& sources,
                                     const schemas::Record& body, const User& editor) {
    // The name goes into the From header of every message, where a line break would
    // start a header of its own.
    if (body.text("sender_name").find_first_of("\r\n") != std::string::npos)
        throw invalid("The sender name must not contain line breaks.");
    EmailSettings row = get_email_settings(session, sources.settings);
    row.enabled = body.boolean("enabled");
    row.smtp_host = body.text("smtp_host");
    row.smtp_port = static_cast<int>(body.integer("smtp_port"));
    row.security = body.text("security");
    row.smtp_username = body.text("smtp_username");
    row.sender_email = body.text("sender_email");
    row.sender_name = body.text("sender_name");
    for (auto [field, member] :
         {std::pair{"report_recipients", &EmailSettings::report_recipients},
          std::pair{"dispatch_recipients", &EmailSettings::dispatch_recipients},
          std::pair{"eos_recipients", &EmailSettings::eos_recipients}})
        row.*member = body.texts(field);
    row.send_eos_on_submit = body.boolean("send_eos_on_submit");
    row.updated_by = editor.username;
    if (body.boolean("clear_password")) clear_smtp_password(sources.vault);
    if (const auto password = body.optional_text("smtp_password"); password && !password->empty())
        if (const CredentialChange saved = save_smtp_password(*password, sources.vault);
            !saved.success)
            row.updated_by = updated_by_with_failure(editor.username, saved.message);
    session.update(row);
    audit(session, {std::string(audit_entity::kEmailSettings), "1", editor.username,
                    std::string(audit_action::kEmailSettingsUpdated), "", "", "",
                    "enabled=" + flag_text(row.enabled) + "; host=" + row.smtp_host +
                        "; security=" + row.security});
    return row;
}

Json send_test_email(db::Session& session, const EmailSources& sources, const User& requester,
                     const std::string& recipient) {
    const EffectiveEmailSettings settings = effective_email_settings(session, sources.settings);
    if (settings.smtp_host.empty() || settings.sender_email.empty())
        return {{"status", "Skipped"},
                {"error", "SMTP host and sender email must be configured before testing."}};
    const std::string generated = to_utc_offset_text(session.now());
    const std::string body =
        "This is a test message from the locally hosted Y.M.I.R. FOLM platform.\n\n"
        "Requested by: " +
        requester.username + "\nGenerated: " + generated + "\n";
    try {
        const auto sent =
            send_message(session, sources, {recipient}, "Y.M.I.R. FOLM test email", body, {}, true);
        return {{"status", "Sent"}, {"recipients", sent}, {"error", ""}};
    } catch (const EmailError& error) {
        return {{"status", "Failed"}, {"recipients", {recipient}}, {"error", error.what()}};
    }
}

}  // namespace teskar::api
