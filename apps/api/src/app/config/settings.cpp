/*
 * Fills a Settings object from named text values and refuses combinations the service must not run
 * with. A table ties each lower-case name to a member; build_settings walks it, takes the first
 * source that has the name, and converts the text to the member's type. The checks run last, on
 * the merged result. get_settings does this once per process, with the environment ahead of the
 * ".env" file.
 */
#include "app/config/settings.hpp"

#include <mutex>
#include <optional>
#include <variant>

#include "app/config/dotenv.hpp"
#include "app/config/paths.hpp"
#include "app/config/smtp_security.hpp"
#include "app/text.hpp"

extern char** environ;

namespace teskar::api {
namespace {

using Field = std::variant<std::string Settings::*, int Settings::*, bool Settings::*>;

// One row of the table below. The name must be in lower case, because the sources are keyed that
// way; the member pointer's type selects how the text is converted.
struct SettingField {
    const char* name;
    Field member;
};

// Declared order of the settings.
const SettingField kFields[] = {
    {"app_name", &Settings::app_name},
    {"app_version", &Settings::app_version},
    {"environment", &Settings::environment},
    {"database_url", &Settings::database_url},
    {"jwt_secret", &Settings::jwt_secret},
    {"access_token_minutes", &Settings::access_token_minutes},
    {"cors_origins", &Settings::cors_origins},
    {"trusted_hosts", &Settings::trusted_hosts},
    {"docs_enabled", &Settings::docs_enabled},
    {"database_pool_size", &Settings::database_pool_size},
    {"database_max_overflow", &Settings::database_max_overflow},
    {"database_pool_recycle_seconds", &Settings::database_pool_recycle_seconds},
    {"import_default_password", &Settings::import_default_password},
    {"report_storage_dir", &Settings::report_storage_dir},
    {"backup_storage_dir", &Settings::backup_storage_dir},
    {"max_upload_mb", &Settings::max_upload_mb},
    {"smtp_enabled", &Settings::smtp_enabled},
    {"smtp_host", &Settings::smtp_host},
    {"smtp_port", &Settings::smtp_port},
    {"smtp_security", &Settings::smtp_security},
    {"smtp_username", &Settings::smtp_username},
    {"smtp_password", &Settings::smtp_password},
    {"smtp_sender_email", &Settings::smtp_sender_email},
    {"smtp_sender_name", &Settings::smtp_sender_name},
    {"smtp_report_recipients", &Settings::smtp_report_recipients},
    {"smtp_dispatch_recipients", &Settings::smtp_dispatch_recipients},
    {"push_service_url", &Settings::push_service_url},
};

int parse_integer(const std::string& name, const std::string& raw) {
    // The error names the setting but leaves out its value, as does the one for booleans.
    if (auto value = parse_decimal_int(trim(raw))) return *value;
    throw SettingsError("Setting " + name + ": value is not a valid integer");
}

bool parse_boolean(const std::string& name, const std::string& raw) {
    const std::string word = to_lower(trim(raw));
    for (const char* yes : {"true", "1", "yes", "on", "t", "y"})
        if (word == yes) return true;
    for (const char* no : {"false", "0", "no", "off", "f", "n"})
        if (word == no) return false;
    throw SettingsError("Setting " + name + ": value is not a valid boolean");
}

void assign(Settings& settings, const SettingField& field, const std::string& raw) {
    // Calls the lambda with whichever member pointer the row holds, so the branch is chosen at
    // compile time for each type. A new kind of setting needs both a Field alternative and a
    // branch here, since the last branch treats whatever remains as a boolean.
    std::visit(
        [&](auto member) {
            using T = std::remove_reference_t<decltype(settings.*member)>;
            if constexpr (std::is_same_v<T, std::string>) {
                // Text is stored exactly as given, spaces included; only numbers and booleans are
                // trimmed before they are read.
                settings.*member = raw;
            } else if constexpr (std::is_same_v<T, int>) {
                settings.*member = parse_integer(field.name, raw);
            } else {
                settings.*member = parse_boolean(field.name, raw);
            }
        },
        field.member);
}

// An unknown word would otherwise send mail, and the login, in clear text. Blank is
// allowed: it reads as STARTTLS.
void check_smtp_security(const Settings& settings) {
    if (trim(settings.smtp_security).empty() || parse_smtp_security(settings.smtp_security)) return;
    throw SettingsError("Setting smtp_security: \"" + settings.smtp_security +
                        "\" is not one of STARTTLS, SSL, TLS, SSL/TLS or None");
}

void check_production_rules(const Settings& settings) {
    // Letter case does not matter, so "Production" is held to these rules too. In other
    // environments none of them apply.
    if (to_lower(settings.environment) != "production") return;
    if (settings.database_url.starts_with("sqlite"))
        throw SettingsError("Production mode requires PostgreSQL; SQLite is not permitted.");
    if (settings.jwt_secret.size() < 32)
        throw SettingsError(
            "Production mode requires a unique JWT secret of at least 32 characters.");
    if (settings.cors_origin_list().empty())
        throw SettingsError("Production mode requires at least one explicit CORS origin.");
}

std::vector<std::string> recipients(std::string raw) {
    // People separate addresses with semicolons or line breaks as well as commas. All become
    // commas so that one splitter serves: "a;b" reads as "a,b".
    for (char& c : raw)
        if (c == ';' || c == '\n') c = ',';
    return split_list(raw);
}

}  // namespace

std::vector<std::string> Settings::cors_origin_list() const { return split_list(cors_origins); }

std::vector<std::string> Settings::trusted_host_list() const { return split_list(trusted_hosts); }

std::filesystem::path Settings::report_storage_path() const {
    // A relative folder is resolved against the working directory on each call, so changing that
    // directory while running would move the storage.
    return resolve_user_path(report_storage_dir);
}

std::filesystem::path Settings::backup_storage_path() const {
    return resolve_user_path(backup_storage_dir);
}

std::vector<std::string> Settings::global_report_recipients() const {
    return recipients(smtp_report_recipients);
}

std::vector<std::string> Settings::global_dispatch_recipients() const {
    return recipients(smtp_dispatch_recipients);
}

Settings build_settings(const std::vector<SettingSource>& sources) {
    // A setting that no source names keeps the default from the Settings type.
    Settings settings;
    for (const SettingField& field : kFields) {
        for (const SettingSource& source : sources) {
            auto found = source.find(field.name);
            // Being present is what counts, even with an empty value: an empty text setting in an
            // earlier source hides the one in a later source.
            if (found == source.end()) continue;
            assign(settings, field, found->second);
            // Without this stop, later sources would overwrite earlier ones and reverse the
            // precedence.
            break;
        }
    }
    // The checks need every field in place, because they look at the final values whichever source
    // these came from.
    check_smtp_security(settings);
    check_production_rules(settings);
    return settings;
}

SettingSource environment_source() {
    SettingSource source;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string pair = *entry;
        const auto equals = pair.find('=');
        if (equals == std::string::npos) continue;
        // Names that differ only in case share one key, and the last one in the environment wins.
        source[to_lower(pair.substr(0, equals))] = pair.substr(equals + 1);
    }
    return source;
}

const Settings& get_settings() {
    // call_once does not keep a build that threw, so a later call tries again.
    static std::once_flag built;
    // Stays empty until a build succeeds. Callers keep references into it, so it must not be
    // rebuilt or reset while the service runs.
    static std::optional<Settings> instance;
    std::call_once(built, [] {
        SettingSource dotenv;
        // Looked up in the working directory. When a key is repeated in the file, the last line
        // wins.
        for (auto& [key, value] : read_dotenv_file(".env")) dotenv[to_lower(key)] = value;
        // The order of this list is the precedence: with MAX_UPLOAD_MB=20 in the environment and
        // 10 in the file, the result is 20.
        instance = build_settings({environment_source(), dotenv});
    });
    // Changes made to the environment after the first successful call are not seen here.
    return *instance;
}

}  // namespace teskar::api
