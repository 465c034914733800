#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/desktop_app.h"
#include "lib/desktop_context.h"
#include "platform/result.h"
#include "platform/window_host.h"

namespace teskar::desktop {

struct UpdateDesktopConnectionArgs {
    std::string connection_mode;
    std::string site_server_url;
    bool configuration_locked = true;
    bool administrator_confirmed = false;
};

// The four required arguments by their camelCase keys, or the host's argument error.
Result<UpdateDesktopConnectionArgs> parse_update_args(std::string_view args_json);

// Checks and saves the new connection configuration, applies it with the setup step and
// answers the new profile; a refusal is also written to the standard error stream.
Result<DesktopContext> update_desktop_connection_config(DesktopApp& app,
                                                        const UpdateDesktopConnectionArgs& args);

// Answers "desktop_context" and "update_desktop_connection_config" (names compared exactly);
// empty for any other name.
std::optional<CommandReply> invoke_desktop_commands(DesktopApp& app, std::string_view name,
                                                    std::string_view args_json);

}  // namespace teskar::desktop
