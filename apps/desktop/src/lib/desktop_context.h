#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lib/desktop_app.h"
#include "platform/result.h"

namespace teskar::desktop {

// The desktop connection profile reported to the web interface.
struct DesktopContext {
    std::string version;
    std::string connection_mode;
    std::string api_url;
    std::string ws_url;
    std::string site_server_url;
    std::string data_directory;
    std::string config_path;
    bool api_running = false;
    bool configuration_locked = true;
};

// The realtime address of an API address: "https://" becomes "wss://", else "http://" becomes
// "ws://"; trailing "/" removed; "/ws/operations" appended.
std::string realtime_url(std::string_view api_url);

// The profile as it stands now; fails only when the data directory cannot be resolved.
Result<DesktopContext> desktop_context(DesktopApp& app);

// The profile as a JSON object with its keys in the documented order.
nlohmann::ordered_json serialize_desktop_context(const DesktopContext& context);

}  // namespace teskar::desktop
