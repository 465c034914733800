#include <string>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/row_json.hpp"
#include "app/db/session.hpp"
#include "app/http/http_error.hpp"
#include "app/http/parameters.hpp"
#include "app/routers/routers.hpp"
#include "app/schemas/email.hpp"
#include "app/schemas/preferences.hpp"
#include "app/schemas/validation.hpp"
#include "app/schemas/writer.hpp"
#include "app/security/current_user.hpp"
#include "app/services/audit.hpp"
#include "app/services/email_admin_service.hpp"
#include "app/services/email_log.hpp"
#include "app/services/email_message.hpp"
#include "app/services/preferences.hpp"
#include "app/text.hpp"

namespace teskar::api::routers {
namespace {

constexpr roles::RoleGroup EMAIL_ADMIN_ROLES = roles::kSettingsEditors;

constexpr int kDefaultLogLimit = 250;
constexpr int kMaxLogLimit = 2000;

// What `updated_by` holds at most.
constexpr std::size_t kUpdatedByLength = 80;

Json preferences_answer(const UserPreference& preference, const User& user) {
    Json source = db::row_to_json(preference);
    source["receive_eos_email"] = user.receive_eos_email;
    return schemas::write(schemas::UserPreferenceOut, source);
}

Json email_settings_answer(const EmailSettings& row) {
    Json source = db::row_to_json(row);
    source["password_source"] = password_source();
    return schemas::write(schemas::EmailSettingsOut, source);
}

// The failure of a vault save is shown to the editor through `updated_by`, cut to fit.
std::string updated_by_with_failure(const std::string& username, const std::string& message) {
    return utf8_prefix(username + " \u00B7 " + utf8_prefix(message, 80), kUpdatedByLength);
}

Json test_email(db::Session& session, const User& user, const std::string& recipient) {
    const EffectiveEmailSettings settings = effective_email_settings(session);
    if (settings.smtp_host.empty() || settings.sender_email.empty())
        return {{"status", "Skipped"},
                {"error", "SMTP host and sender email must be configured before testing."}};
    std::string generated = to_api_text(utc_now());
    generated.replace(generated.size() - 1, 1, "+00:00");
    const std::string body =
        "This is a test message from the locally hosted Y.M.I.R. FOLM platform.\n\n"
        "Requested by: " + user.username + "\nGenerated: " + generated + "\n";
    try {
        const auto sent =
            send_message(session, {recipient}, "Y.M.I.R. FOLM test email", body, {}, true);
        return {{"status", "Sent"}, {"recipients", sent}, {"error", ""}};
    } catch (const EmailError& error) {
        return {{"status", "Failed"}, {"recipients", {recipient}}, {"error", error.what()}};
    }
}

void mount_preference_routes(http::RouteGroup& settings) {
    settings.get("/preferences/me", {"My preferences", nullptr, &schemas::UserPreferenceOut},
                 [](http::Request& request) {
                     db::Session session;
                     const User user = require_user(request, session);
                     return http::Reply::json(
                         preferences_answer(own_preferences(session, user.username), user));
                 });

    settings.put(
        "/preferences/me",
        {"Replace my preferences", &schemas::UserPreferenceUpdate, &schemas::UserPreferenceOut},
        [](http::Request& request) {
            db::Session session;
            User user = require_user(request, session);
            const auto body = schemas::validate(schemas::UserPreferenceUpdate, request.body());
            UserPreference preference = own_preferences(session, user.username);
            preference.theme = body.text("theme");
            preference.language = body.text("language");
            preference.timezone = body.text("timezone");
            preference.compact_mode = body.boolean("compact_mode");
            session.update(preference);
            user.receive_eos_email = body.boolean("receive_eos_email");
            session.update_columns(user, &User::receive_eos_email);
            audit(session, {std::string(audit_entity::kPreference), user.username, user.username,
                            std::string(audit_action::kPreferencesUpdated), "", "", "",
                            "theme=" + preference.theme + "; language=" + preference.language +
                                "; timezone=" + preference.timezone});
            session.commit();
            return http::Reply::json(preferences_answer(preference, user));
        });
}

void mount_email_routes(http::RouteGroup& settings) {
    settings.get("/email/settings", {"Shared e-mail settings", nullptr, &schemas::EmailSettingsOut},
                 [](http::Request& request) {
                     db::Session session;
                     require_user(request, session, EMAIL_ADMIN_ROLES);
                     return http::Reply::json(email_settings_answer(get_email_settings(session)));
                 });

    settings.put(
        "/email/settings",
        {"Replace the shared e-mail settings", &schemas::EmailSettingsUpdate,
         &schemas::EmailSettingsOut},
        [](http::Request& request) {
            db::Session session;
            const User user = require_user(request, session, EMAIL_ADMIN_ROLES);
            const auto body = schemas::validate(schemas::EmailSettingsUpdate, request.body());
            EmailSettings row = get_email_settings(session);
            row.enabled = body.boolean("enabled");
            row.smtp_host = body.text("smtp_host");
            row.smtp_port = static_cast<int>(body.integer("smtp_port"));
            row.security = body.text("security");
            row.smtp_username = body.text("smtp_username");
            row.sender_email = body.text("sender_email");
            row.sender_name = body.text("sender_name");
            for (auto [field, member] : {std::pair{"report_recipients", &EmailSettings::report_recipients},
                                         std::pair{"dispatch_recipients", &EmailSettings::dispatch_recipients},
                                         std::pair{"eos_recipients", &EmailSettings::eos_recipients}})
                row.*member = body.texts(field);
            row.send_eos_on_submit = body.boolean("send_eos_on_submit");
            row.updated_by = user.username;
            if (body.boolean("clear_password")) clear_smtp_password();
            if (const auto password = body.optional_text("smtp_password"); password && !password->empty())
                if (const CredentialChange saved = save_smtp_password(*password); !saved.success)
                    row.updated_by = updated_by_with_failure(user.username, saved.message);
            session.update(row);
            audit(session, {std::string(audit_entity::kEmailSettings), "1", user.username,
                            std::string(audit_action::kEmailSettingsUpdated), "", "", "",
                            "enabled=" + flag_text(row.enabled) + "; host=" + row.smtp_host +
                                "; security=" + row.security});
            session.commit();
            return http::Reply::json(email_settings_answer(row));
        });

    settings.post("/email/test", {"Send a test e-mail", &schemas::EmailTestRequest},
                  [](http::Request& request) {
                      db::Session session;
                      const User user = require_user(request, session, EMAIL_ADMIN_ROLES);
                      const auto body = schemas::validate(schemas::EmailTestRequest, request.body());
                      return http::Reply::json(test_email(session, user, body.text("recipient")));
                  });

    settings.get("/email/log", {"E-mail deliveries of all kinds", nullptr, &schemas::GenericEmailLogOut, true},
                 [](http::Request& request) {
                     db::Session session;
                     require_user(request, session, EMAIL_ADMIN_ROLES);
                     const auto limit =
                         http::integer_query(request, "limit", kDefaultLogLimit, 1, kMaxLogLimit);
                     return http::Reply::json(email_log(session, request.query("record_type"),
                                                        static_cast<std::size_t>(limit)));
                 });
}

}  // namespace

// /preferences/me for every user; /email/... for the settings editors.
void mount_settings_routes(http::RouteTable& routes, const Settings&) {
    http::RouteGroup settings(routes, kApiPrefix, "settings");
    mount_preference_routes(settings);
    mount_email_routes(settings);
}

}  // namespace teskar::api::routers
