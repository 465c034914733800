#pragma once

#include <filesystem>
#include <string>

#include "lib/desktop_app.h"
#include "platform/result.h"

namespace teskar::desktop {

// The desktop data directory: TESKAR_DESKTOP_DATA_DIR when set, else the user's local
// application data folder joined with `Brantel` and `TESKAR Operations`. Nothing is created.
Result<std::filesystem::path> resolve_data_directory(DesktopApp& app);

// `path` as UTF-8 text; bytes that are not valid UTF-8 become U+FFFD.
std::string path_to_text_lossy(const std::filesystem::path& path);

}  // namespace teskar::desktop
