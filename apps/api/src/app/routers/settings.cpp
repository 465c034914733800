/*
 * Serves a user's own preferences, the shared e-mail settings, the test mail and the delivery log.
 * A handler turns the request body into a change struct, hands it to a service together with the
 * request's session, and shapes what comes back into JSON. The e-mail settings and test handlers
 * also pass the application's settings and vault as one EmailSources. The route table at the end
 * ties each handler to its access rule, transaction mode and schemas, so a handler relies on its
 * entry there for all of these.
 */
#include "app/db/row_json.hpp"
#include "app/http/route_context.hpp"
#include "app/routers/routers.hpp"
#include "app/schemas/email.hpp"
#include "app/schemas/preferences.hpp"
#include "app/services/accounts/preferences.hpp"
#include "app/services/email/email_log.hpp"
#include "app/services/email/email_settings_admin.hpp"

namespace teskar::api::routers {
namespace {

using http::Access;
using http::Method;
using http::RouteContext;
using http::Transaction;

// Gates the four e-mail routes; the two preference routes are open to any user.
constexpr roles::RoleGroup kEmailAdminRoles = roles::kSettingsEditors;

// Used when the query names no limit; the route accepts 1 to kMaxLogLimit.
constexpr int kDefaultLogLimit = 250;
constexpr int kMaxLogLimit = 2000;

// The initializer is positional: settings first, then the vault.
EmailSources email_sources(const RouteContext& ctx) { return {ctx.app.settings, ctx.app.vault}; }

// receive_eos_email is read from the user, not from the preference row, so both are needed to fill
// one UserPreferenceOut.
Json preferences_source(const UserPreference& preference, const User& user) {
    Json source = db::row_to_json(preference);
    source["receive_eos_email"] = user.receive_eos_email;
    return source;
}

// No field is read as optional, so the change always carries all five values: a PUT replaces the
// preferences as a whole.
PreferenceChange preference_change_of(const schemas::Record& body) {
    return {.theme = body.text("theme"),
            .language = body.text("language"),
            .timezone = body.text("timezone"),
            .compact_mode = body.boolean("compact_mode"),
            .receive_eos_email = body.boolean("receive_eos_email")};
}

// smtp_password is the one optional read, so a request without a password stays distinguishable
// from one that gives it. Clearing is asked for by its own flag, clear_password, rather than by
// leaving the password out.
EmailSettingsChange email_settings_change_of(const schemas::Record& body) {
    return {.enabled = body.boolean("enabled"),
            .smtp_host = body.text("smtp_host"),
            .smtp_port = static_cast<int>(body.integer("smtp_port")),
            .security = body.text("security"),
            .smtp_username = body.text("smtp_username"),
            .sender_email = body.text("sender_email"),
            .sender_name = body.text("sender_name"),
            .report_recipients = body.texts("report_recipients"),
            .dispatch_recipients = body.texts("dispatch_recipients"),
            .eos_recipients = body.texts("eos_recipients"),
            .send_eos_on_submit = body.boolean("send_eos_on_submit"),
            .smtp_password = body.optional_text("smtp_password"),
            .clear_password = body.boolean("clear_password")};
}

// Row 1 as EmailSettingsOut reads it: its columns and where the password comes from.
Json email_settings_source(const EmailSettings& row, const EmailSources& sources) {
    Json source = db::row_to_json(row);
    source["password_source"] = password_source(sources);
    return source;
}

// The route names no answer schema, so the keys are decided here: recipients appears only when the
// outcome has them, while status and error are always written.
Json test_email_answer(const TestEmailOutcome& outcome) {
    Json answer{{"status", outcome.status}};
    if (outcome.recipients) answer["recipients"] = *outcome.recipients;
    answer["error"] = outcome.error;
    return answer;
}

http::Answer my_preferences(RouteContext& ctx) {
    return preferences_source(own_preferences(ctx.session, ctx.user().username), ctx.user());
}

http::Answer replace_my_preferences(RouteContext& ctx) {
    // The answer is built from this copy after the service call, not from ctx.user(), so a
    // receive_eos_email changed on it shows in the answer.
    User user = ctx.user();
    const UserPreference preference =
        replace_preferences(ctx.session, user, preference_change_of(ctx.body()));
    return preferences_source(preference, user);
}

// Reading the row takes only the settings; the vault comes in when the password's source is worked
// out.
http::Answer email_settings(RouteContext& ctx) {
    const EmailSources sources = email_sources(ctx);
    return email_settings_source(get_email_settings(ctx.session, sources.settings), sources);
}

// The replacement is an argument of email_settings_source, so it finishes before password_source
// runs, and the answer names the source as it stands after the change.
http::Answer replace_settings(RouteContext& ctx) {
    const EmailSources sources = email_sources(ctx);
    return email_settings_source(
        replace_email_settings(ctx.session, sources, email_settings_change_of(ctx.body()),
                               ctx.user()),
        sources);
}

// The outcome of the send is an ordinary value that becomes the answer body. The route runs this
// under MailDelivery execution and a Read transaction.
http::Answer test_email(RouteContext& ctx) {
    return test_email_answer(
        send_test_email(ctx.session, email_sources(ctx), ctx.user(), ctx.body().text("recipient")));
}

// email_log_text already yields JSON text, which json_text sends as it is. The cast to size_t
// relies on the route's lower bound of 1, since a negative limit would wrap to a huge one.
http::Answer log(RouteContext& ctx) {
    return http::Reply::json_text(
        email_log_text(email_log(ctx.session, ctx.query().text("record_type"),
                                 static_cast<std::size_t>(ctx.query().integer("limit")))));
}

}  // namespace

// /preferences/me for every user; /email/... for the settings editors.
void mount_settings_routes(http::RouteTable& routes) {
    // The family takes the bare prefix because its paths start with two different segments,
    // /preferences and /email.
    http::RouteFamily settings(routes, kApiPrefix, "settings");
    settings.add({
        {.method = Method::Get,
         .path = "/preferences/me",
         .summary = "My preferences",
         .access = Access::any_user(),
         .transaction = Transaction::Read,
         .handler = my_preferences,
         .answer = &schemas::UserPreferenceOut},
        {.method = Method::Put,
         .path = "/preferences/me",
         .summary = "Replace my preferences",
         .access = Access::any_user(),
         .transaction = Transaction::Write,
         .handler = replace_my_preferences,
         .body = &schemas::UserPreferenceUpdate,
         .answer = &schemas::UserPreferenceOut},
        {.method = Method::Get,
         .path = "/email/settings",
         .summary = "Shared e-mail settings",
         .access = Access::roles(kEmailAdminRoles),
         .transaction = Transaction::Read,
         .handler = email_settings,
         .answer = &schemas::EmailSettingsOut},
        {.method = Method::Put,
         .path = "/email/settings",
         .summary = "Replace the shared e-mail settings",
         .access = Access::roles(kEmailAdminRoles),
         .transaction = Transaction::Write,
         .handler = replace_settings,
         .body = &schemas::EmailSettingsUpdate,
         .answer = &schemas::EmailSettingsOut,
         .refusals = {Refusal::Invalid}},
        {.method = Method::Post,
         .path = "/email/test",
         .summary = "Send a test e-mail",
         .access = Access::roles(kEmailAdminRoles),
         .transaction = Transaction::Read,
         .handler = test_email,
         .body = &schemas::EmailTestRequest,
         .execution = http::Execution::MailDelivery},
        {.method = Method::Get,
         .path = "/email/log",
         .summary = "E-mail deliveries of all kinds",
         .access = Access::roles(kEmailAdminRoles),
         .transaction = Transaction::Read,
         .handler = log,
         .query = {http::integer_param("limit", kDefaultLogLimit, 1, kMaxLogLimit),
                   http::text_param("record_type", 40)},
         .answer = &schemas::GenericEmailLogOut,
         .answer_is_list = true},
    });
}

}  // namespace teskar::api::routers
