/*
 * Finds the home folder and turns paths written by a user into absolute ones.
 */
#include "app/config/paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace teskar::api {

std::filesystem::path home_directory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

std::filesystem::path resolve_user_path(const std::string& path) {
    std::filesystem::path expanded;
    if (path == "~") {
        expanded = home_directory();
    } else if (path.starts_with("~/")) {
        // Dropping "~/" leaves a relative rest, as joining an absolute path would discard the home
        // folder. A form like "~name" is not expanded.
        expanded = home_directory() / path.substr(2);
    } else {
        expanded = path;
    }
    return std::filesystem::weakly_canonical(std::filesystem::absolute(expanded));
}

}  // namespace teskar::api
