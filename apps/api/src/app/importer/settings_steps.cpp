/*
 * Imports what comes from JSON files: category pairs, user preferences and the email settings.
 * Each step does nothing when its file was absent. Categories are only added, and wait in the
 * run's insert queue; preferences and email settings are laid over the stored row if there is one
 * and written at once. Preferences need the users to be known first, because names outside the
 * run's user keys are skipped.
 */
#include <set>
#include <utility>

#include "app/db/query.hpp"
#include "app/importer/import_steps.hpp"
#include "app/models/category_definition.hpp"
#include "app/models/settings_tables.hpp"
#include "app/models/user_preference.hpp"

namespace teskar::api::importer {
namespace {

constexpr const char* kLegacyImport = "Legacy import";
// Key under which the one row of email settings is looked up.
constexpr std::int64_t kSettingsRow = 1;

// The text of `key` in `object`; `fallback` when that text is empty.
std::string text_or(const Json& object, std::string_view key, std::string_view fallback) {
    std::string text = json_text(json_member(object, key));
    return text.empty() ? std::string(fallback) : text;
}

// A missing key reads as false.
bool truth_of(const Json& object, std::string_view key) {
    const Json* value = json_member(object, key);
    return value && json_truth(*value);
}

}  // namespace

void import_categories(RunState& state) {
    if (!state.data.categories) return;
    const Json* categories = json_member(*state.data.categories, "categories");
    // A file that held invalid JSON arrives as an empty object, so it ends here like one without
    // the key.
    if (!categories || !categories->is_object()) return;
    // Pairs are unique without regard to letter case, as the service keeps them: a case
    // twin of a stored pair, or of one waiting to be written, counts as that pair.
    std::set<std::pair<std::string, std::string>> added;  // folded, waiting to be written
    for (const auto& [category, value] : categories->items()) {
        std::vector<std::string> subcategories;
        // A category with an empty list, or with something other than a list, still yields one
        // definition, with an empty subcategory.
        if (value.is_array() && !value.empty())
            for (const Json& item : value) subcategories.push_back(json_text(&item));
        else
            subcategories.emplace_back();
        for (const std::string& subcategory : subcategories) {
            // Two tests are needed because queued rows are not yet in the table: the set catches
            // repeats within the file, the query catches stored pairs. With "Theft" and "THEFT"
            // both holding "Bike", the second emplace fails, and the query is not even run.
            if (!added
                     .emplace(database_fold(state.session, category),
                              database_fold(state.session, subcategory))
                     .second ||
                state.session.query<CategoryDefinition>()
                    .where(db::folded_eq(&CategoryDefinition::category, category) &&
                           db::folded_eq(&CategoryDefinition::subcategory, subcategory))
                    .first())
                continue;
            CategoryDefinition definition;
            definition.category = category;
            definition.subcategory = subcategory;
            definition.default_risk = 1.0;
            definition.created_by = kLegacyImport;
            definition.updated_by = kLegacyImport;
            add_checked(state, definition,
                        std::string(kCategoriesFile) + " " + Json(category).dump());
            ++state.counts.categories;
        }
    }
}

void import_preferences(RunState& state) {
    if (!state.data.preferences) return;
    const Json* users = json_member(*state.data.preferences, "users");
    if (!users || !users->is_object()) return;
    for (const auto& [key, value] : users->items()) {
        // The trimmed name is matched with its letter case, as user keys are not folded.
        const std::string name = trim(key);
        if (!state.users.contains(name)) continue;
        const auto stored = state.session.get<UserPreference>(name);
        // Starting from the stored row keeps the fields that the file does not set. The row is
        // saved at once, so if two keys trim to the same name, the second finds the first one's
        // row and updates it.
        UserPreference preference = stored.value_or(UserPreference{.username = name});
        // An entry that is not an object changes neither theme nor language, yet the row is still
        // saved.
        if (value.is_object()) {
            // "theme" wins whenever it is present, even if empty: an empty "theme" beside a filled
            // "appearance" gives "night".
            const char* theme_key = json_member(value, "theme") ? "theme" : "appearance";
            preference.theme = text_or(value, theme_key, "night");
            preference.language = text_or(value, "language", "en");
        }
        save_checked(state, preference, stored.has_value(),
                     std::string(kPreferencesFile) + " " + Json(key).dump());
    }
}

void import_email_settings(RunState& state) {
    if (!state.data.email_settings) return;
    const Json& source = *state.data.email_settings;
    const auto stored = state.session.get<EmailSettings>(kSettingsRow);
    EmailSettings settings = stored.value_or(EmailSettings{});
    // From here the file replaces the stored values, also where it lacks a key: without "enabled",
    // a stored true becomes false. Fields not assigned below keep what was stored.
    settings.enabled = truth_of(source, "enabled");
    settings.smtp_host = json_text(json_member(source, "smtp_host"));
    settings.smtp_username = json_text(json_member(source, "smtp_username"));
    settings.sender_email = json_text(json_member(source, "sender_email"));
    // Without a readable number the port is 587; one beyond the range of int throws before
    // anything is saved.
    settings.smtp_port = whole_number(json_number(json_member(source, "smtp_port")).value_or(587),
                                      kEmailSettingsFile, "smtp_port");
    settings.security = text_or(source, "security", "STARTTLS");
    settings.sender_name = text_or(source, "sender_name", "TESKAR FOLM");
    settings.report_recipients = json_list(json_member(source, "report_recipients"));
    settings.dispatch_recipients = json_list(json_member(source, "dispatch_recipients"));
    settings.eos_recipients = json_list(json_member(source, "additional_eos_recipients"));
    settings.send_eos_on_submit = truth_of(source, "end_of_shift_enabled");
    settings.updated_by = kLegacyImport;
    // Whether a row was found above decides between update and insert.
    save_checked(state, settings, stored.has_value(), kEmailSettingsFile);
}

}  // namespace teskar::api::importer
