#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace teskar::desktop {

// The user's folders and the program's environment.
class Environment {
  public:
    virtual ~Environment() = default;
    virtual std::optional<std::string> variable(std::string_view name) = 0;
    // The per-user folder for local application data.
    virtual Result<std::filesystem::path> local_app_data_dir() = 0;
    // The user's folder for downloaded files.
    virtual Result<std::filesystem::path> downloads_dir() = 0;
};

}  // namespace teskar::desktop
