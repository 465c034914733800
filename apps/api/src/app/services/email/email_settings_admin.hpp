#pragma once

#include <string>

#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/models/settings_tables.hpp"
#include "app/models/user.hpp"
#include "app/schemas/validation.hpp"
#include "app/services/email/email_admin_service.hpp"

// The shared e-mail settings as the settings editors keep them.
namespace teskar::api {

// Row 1 as EmailSettingsOut reads it: its columns and where the password comes from.
Json email_settings_source(const EmailSettings& row, const EmailSources& sources);

// Replaces row 1 with an EmailSettingsUpdate body, audited "Email settings updated".
// A sender name with a line break is refused (422 "The sender name must not contain
// line breaks.").
// The password only ever goes to the vault (cleared first when asked); a failed save
// shows in `updated_by` ("{editor} · {reason}", 80 characters at most). Not committed.
EmailSettings replace_email_settings(db::Session& session, const EmailSources& sources,
                                     const schemas::Record& body, const User& editor);

// Sends the test message to `recipient`, whether delivery is switched on or not, and
// answers {"status": "Skipped" | "Sent" | "Failed", …}.
Json send_test_email(db::Session& session, const EmailSources& sources, const User& requester,
                     const std::string& recipient);

}  // namespace teskar::api
