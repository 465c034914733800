/*
 * Reads environment variables and finds the user's data and download folders by the XDG rules,
 * falling back to fixed names under the home folder. Folders named by variables count only when
 * absolute.
 */
#include <glib.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/linux/linux_platform.h"

namespace teskar::desktop::linux_platform {

namespace {

// An unset, empty or relative HOME falls through to the password entry of the real user id. Both
// returns copy the text, as the C library owns those buffers.
Result<std::filesystem::path> home_dir() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        return std::filesystem::path(home);
    }
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
        return std::filesystem::path(user->pw_dir);
    }
    return make_error("neither XDG_DATA_HOME nor HOME names a folder");
}

}  // namespace

std::optional<std::string> XdgEnvironment::variable(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    // An unset variable gives nullopt, while one set to nothing gives an empty string.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

Result<std::filesystem::path> XdgEnvironment::local_app_data_dir() {
    // Relative values of XDG_DATA_HOME are invalid and ignored.
    if (const char* data_home = std::getenv("XDG_DATA_HOME");
        data_home != nullptr && data_home[0] == '/') {
        return std::filesystem::path(data_home);
    }
    auto home = home_dir();
    if (!home) return home;
    // With HOME=/home/u and no usable XDG_DATA_HOME this gives /home/u/.local/share.
    return home.value() / ".local" / "share";
}

Result<std::filesystem::path> XdgEnvironment::downloads_dir() {
    if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
        folder != nullptr && folder[0] == '/') {
        return std::filesystem::path(folder);
    }
    auto home = home_dir();
    if (!home) return home;
    return home.value() / "Downloads";
}

}  // namespace teskar::desktop::linux_platform
