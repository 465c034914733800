#pragma once

#include <string_view>

#include "lib/embedded_assets.h"
#include "platform/platform.h"
#include "platform/window_host.h"

namespace teskar::desktop {

// What the program carries besides the web build.
struct ShellResources {
    std::string_view application_config_json;
    std::string_view window_icon_png;
};

// Assembles the application, opens the window on the embedded web interface and runs the event
// loop; answers the program's exit code.
int run_shell(Platform platform, WindowHost& host, const EmbeddedAssetTable& assets,
              const ShellResources& resources);

}  // namespace teskar::desktop
