#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/models/settings_tables.hpp"
#include "app/models/user.hpp"
#include "app/services/email/email_admin_service.hpp"

// The shared e-mail settings as the settings editors keep them.
namespace teskar::api {

// What an EmailSettingsUpdate body describes.
struct EmailSettingsChange {
    bool enabled = false;
    std::string smtp_host;
    int smtp_port = 587;
    std::string security;
    std::string smtp_username;
    std::string sender_email;
    std::string sender_name;
    std::vector<std::string> report_recipients;
    std::vector<std::string> dispatch_recipients;
    std::vector<std::string> eos_recipients;
    bool send_eos_on_submit = false;
    std::optional<std::string> smtp_password{};  // none or empty: the stored one stays
    bool clear_password = false;
};

// Replaces row 1 with the change, audited "Email settings updated".
// A sender name with a line break is refused (422 "The sender name must not contain
// line breaks.").
// The password only ever goes to the vault (cleared first when asked); a failed save
// shows in `updated_by` ("{editor} · {reason}", 80 characters at most). Not committed.
EmailSettings replace_email_settings(db::Session& session, const EmailSources& sources,
                                     const EmailSettingsChange& change, const User& editor);

// How the test message went: "Skipped" without an SMTP host or sender (no recipients
// then), "Sent" or "Failed".
struct TestEmailOutcome {
    std::string status;
    std::optional<std::vector<std::string>> recipients{};
    std::string error{};
};

// Sends the test message to `recipient`, whether delivery is switched on or not.
TestEmailOutcome send_test_email(db::Session& session, const EmailSources& sources,
                                 const User& requester, const std::string& recipient);

}  // namespace teskar::api
