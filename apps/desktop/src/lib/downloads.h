#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "lib/desktop_app.h"
#include "platform/result.h"

namespace teskar::desktop {

// The base name of a file name a page suggested: no folders, no control characters, never
// empty, "." or "..".
std::string download_base_name(std::string_view suggested);

// Where a download is saved: the user's download folder (created when missing) and the base
// name, with " (n)" before the extension when that file already exists.
Result<std::filesystem::path> download_destination(DesktopApp& app, std::string_view suggested);

}  // namespace teskar::desktop
