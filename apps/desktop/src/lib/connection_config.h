#pragma once

#include <string>
#include <string_view>

#include "lib/desktop_app.h"
#include "platform/result.h"

namespace teskar::desktop {

// The desktop connection configuration of this workstation.
struct DesktopConnectionConfig {
    std::string connection_mode{"standalone"};
    std::string site_server_url;
    bool configuration_locked = true;

    bool operator==(const DesktopConnectionConfig&) const = default;
};

// The saved configuration; the defaults when nothing is saved or the saved file cannot be read
// or makes no sense.
DesktopConnectionConfig read_connection_config(DesktopApp& app);

// Writes `config` to desktop-client-config.json in the data directory (created when missing),
// atomically and readable by the owner only.
Status save_connection_config(DesktopApp& app, const DesktopConnectionConfig& config);

// A site-server API address checked and normalised: an https address with a host, no user,
// query or fragment, ending in /api/v1.
Result<std::string> normalize_site_server_url(std::string_view typed);

}  // namespace teskar::desktop
