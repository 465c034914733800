#pragma once

#include <filesystem>
#include <string>

namespace teskar::api {

// The user's home folder (HOME, else the password database).
std::filesystem::path home_directory();

// A leading "~" expanded, made absolute against the working directory, links resolved
// as far as the path exists.
std::filesystem::path resolve_user_path(const std::string& path);

}  // namespace teskar::api
