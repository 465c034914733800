/*
 * Turns the user and site entries of the source data into rows. new_user_names picks the names not
 * stored yet, and import_users needs a password hash for each name it admits, so the hashes must
 * be ready before it runs. Both import functions count an entry first, let the key set in RunState
 * decide whether it is admitted, and pass the filled row to add_checked.
 */
#include <unordered_set>

#include "app/importer/import_steps.hpp"
#include "app/models/site.hpp"
#include "app/models/user.hpp"
#include "app/services/accounts/preferences.hpp"

namespace teskar::api::importer {
namespace {

constexpr const char* kDefaultRole = "staff";

// Places count from 1: index 0 reads "entry 1".
std::string entry_place(std::size_t index) { return "entry " + std::to_string(index + 1); }

// The text of `key`, or `fallback` when the key is absent or null.
std::string text_or(const Json& object, std::string_view key, std::string_view fallback) {
    const Json* value = json_member(object, key);
    return value && !value->is_null() ? json_text(value) : std::string(fallback);
}

// The trimmed `username` of a users.json entry.
std::string user_name(const Json& entry) { return trim(json_text(json_member(entry, "username"))); }

}  // namespace

std::vector<std::string> new_user_names(const SourceData& data, const RunKeys& stored) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const Json& entry : data.users) {
        std::string name = user_name(entry);
        // A name listed twice is returned once, at its first place, because the second insert
        // reports false. Names are compared trimmed.
        if (name.empty() || stored.contains(name) || !seen.insert(name).second) continue;
        names.push_back(std::move(name));
    }
    return names;
}

void import_users(RunState& state, const PasswordHashes& hashes) {
    const Json& entries = state.data.users;
    std::vector<std::string> added;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Counted before the checks, so entries skipped below are part of the total.
        ++state.counts.users;
        const Json& entry = entries[i];
        const std::string name = user_name(entry);
        if (name.empty() || !state.users.admit(name, kUsersFile, entry_place(i))) continue;
        const auto hash = hashes.find(name);
        // An admitted user without a hash stops the import here, so no user row is built without
        // one.
        if (hash == hashes.end())
            throw ImportError("The users changed while the import ran; run it again");
        User user;
        user.username = name;
        user.email = text_or(entry, "email", "");
        user.role = text_or(entry, "role", kDefaultRole);
        user.password_hash = hash->second;
        user.must_reset_password = true;
        const Json* receive = json_member(entry, "receive_eos_email");
        user.receive_eos_email = receive && json_truth(*receive);
        user.active = true;
        add_checked(state, user, std::string(kUsersFile) + " " + entry_place(i));
        // Entries skipped above never get here, so preferences are ensured only for users added in
        // this run.
        added.push_back(name);
    }
    // The preference rows refer to the users: these must be stored first.
    state.inserts.flush();
    for (const std::string& name : added) ensure_preferences(state.session, name);
}

void import_sites(RunState& state) {
    const Json& entries = state.data.sites;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ++state.counts.sites;
        const Json& entry = entries[i];
        // An entry is either a bare string or an object with a `name`. Unlike user names, neither
        // is trimmed here.
        const std::string name =
            entry.is_string() ? entry.get<std::string>() : json_text(json_member(entry, "name"));
        if (name.empty() || !state.sites.admit(name, kSitesFile, entry_place(i))) continue;
        Site site;
        site.name = name;
        add_checked(state, site, std::string(kSitesFile) + " " + entry_place(i));
    }
}

}  // namespace teskar::api::importer
