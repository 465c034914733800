/*
 * Writes the desktop service's settings into the process environment, where the settings loader
 * later finds them. It first notes which names the user has already given, then sets its own
 * values around them. It must run before the first get_settings call, which keeps what it read for
 * the rest of the process.
 */
#include "app/config/desktop_environment.hpp"

#include <cstdlib>
#include <set>

#include "app/config/dotenv.hpp"
#include "app/config/settings.hpp"
#include "app/text.hpp"

extern char** environ;

namespace teskar::api {
namespace {

std::vector<std::pair<std::string, std::string>> environment_spellings() {
    std::vector<std::pair<std::string, std::string>> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string pair = *entry;
        // Splits at the first "=", so a value may itself contain more of them.
        if (const auto equals = pair.find('='); equals != std::string::npos)
            variables.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
    }
    return variables;
}

// Settings match names without regard to case, so every spelling of the name goes.
void set_variable(const std::string& name, const std::string& value) {
    const std::string wanted = to_lower(name);
    // The loop walks a copy of the environment, because unsetenv alters the live array that
    // environ points to.
    for (const auto& [spelling, ignored] : environment_spellings())
        if (to_lower(spelling) == wanted) ::unsetenv(spelling.c_str());
    ::setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace

std::string desktop_cors_origins() {
    std::vector<std::string> origins = kDesktopWindowOrigins;
    for (const char* dev : {"http://127.0.0.1:1420", "http://localhost:1420",
                            "http://127.0.0.1:3000", "http://localhost:3000"})
        origins.emplace_back(dev);
    std::string joined;
    for (const auto& origin : origins) joined += (joined.empty() ? "" : ",") + origin;
    return joined;
}

void apply_desktop_environment(const DataRoot& data, const std::string& signing_key) {
    std::set<std::string> given;
    // Collected before any variable is set, so that names written below do not count as given by
    // the user. Names from the environment arrive in lower case already; those from the file are
    // lowered here.
    for (const auto& [name, value] : environment_source()) given.insert(name);
    for (const auto& [name, value] : read_dotenv_file(data.dotenv_file()))
        given.insert(to_lower(name));

    if (!given.contains("environment")) set_variable("ENVIRONMENT", "desktop");
    set_variable("DATABASE_URL", "sqlite:///" + data.database_file().generic_string());
    set_variable("REPORT_STORAGE_DIR", data.storage().string());
    set_variable("BACKUP_STORAGE_DIR", data.backups().string());
    if (!given.contains("jwt_secret")) set_variable("JWT_SECRET", signing_key);
    set_variable("CORS_ORIGINS", desktop_cors_origins());
}

}  // namespace teskar::api
