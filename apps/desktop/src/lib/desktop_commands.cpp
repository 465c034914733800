/*
 * Handles the two desktop commands that arrive by name with JSON arguments. Replies pair a success
 * flag with either the serialised context or an error message. An update is parsed, checked
 * against the saved lock, stored and then applied through `start_local_api`, and it answers with a
 * freshly built context, as the plain context query does.
 */
#include "lib/desktop_commands.h"

#include <nlohmann/json.hpp>

#include "lib/api_supervisor.h"
#include "lib/connection_config.h"
#include "lib/constants.h"

namespace teskar::desktop {

namespace {

constexpr std::string_view kUpdateCommand = "update_desktop_connection_config";
constexpr std::string_view kContextCommand = "desktop_context";

std::string argument_error(std::string_view key, std::string_view problem) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(kUpdateCommand) +
           "`: " + std::string(problem);
}

// Reads one argument as a string or a boolean. The type is tested before `get`, which would throw
// on a mismatch; a JSON null therefore counts as a wrong type, not as a missing key.
template <class T>
Result<T> required(const nlohmann::json& args, const char* key) {
    const auto found = args.find(key);
    if (found == args.end()) {
        return make_error(argument_error(key, std::string("missing required key ") + key));
    }
    if constexpr (std::is_same_v<T, bool>) {
        if (!found->is_boolean()) return make_error(argument_error(key, "expected a boolean"));
    } else {
        if (!found->is_string()) return make_error(argument_error(key, "expected a string"));
    }
    return found->get<T>();
}

CommandReply resolved(const DesktopContext& context) {
    return {true, serialize_desktop_context(context).dump()};
}

CommandReply rejected(std::string message) { return {false, std::move(message)}; }

}  // namespace

Result<UpdateDesktopConnectionArgs> parse_update_args(std::string_view args_json) {
    const nlohmann::json args = nlohmann::json::parse(args_json, nullptr, false);
    if (!args.is_object()) {
        return make_error("invalid args for command `" + std::string(kUpdateCommand) +
                          "`: the arguments must be a JSON object");
    }
    // Arguments are checked in this order and the first failure is returned, so a caller sees one
    // problem at a time.
    auto mode = required<std::string>(args, "connectionMode");
    if (!mode) return make_error(mode.error());
    auto url = required<std::string>(args, "siteServerUrl");
    if (!url) return make_error(url.error());
    auto locked = required<bool>(args, "configurationLocked");
    if (!locked) return make_error(locked.error());
    auto confirmed = required<bool>(args, "administratorConfirmed");
    if (!confirmed) return make_error(confirmed.error());
    return UpdateDesktopConnectionArgs{mode.value(), url.value(), locked.value(),
                                       confirmed.value()};
}

Result<DesktopContext> update_desktop_connection_config(DesktopApp& app,
                                                        const UpdateDesktopConnectionArgs& args) {
    // Logs and returns the same message, so the refusals below stay identical in both places.
    const auto refuse = [&app](std::string message) -> Result<DesktopContext> {
        app.platform().console.print_stderr(message);
        return make_error(std::move(message));
    };
    if (args.connection_mode != kStandaloneMode && args.connection_mode != kSiteServerMode) {
        return refuse("Unknown connection mode \"" + args.connection_mode +
                      "\"; choose standalone or site_server.");
    }
    // The lock comes from the saved settings, not from the request, so sending
    // `configurationLocked` as false does not bypass it. With no readable file the defaults apply,
    // and these are locked, so the first change needs confirmation too.
    if (read_connection_config(app).configuration_locked && !args.administrator_confirmed) {
        return refuse(
            "The desktop connection settings are locked; administrator confirmation is "
            "required to change them.");
    }
    // The address starts out empty and is filled in for site-server mode alone; one sent along
    // with standalone mode is ignored without an error. The new lock state takes effect from the
    // next update.
    DesktopConnectionConfig config{args.connection_mode, "", args.configuration_locked};
    if (config.connection_mode == kSiteServerMode) {
        auto url = normalize_site_server_url(args.site_server_url);
        if (!url) return refuse(url.error());
        config.site_server_url = url.value();
    }
    // A failed save returns before the local API is touched. The result of `start_local_api` is
    // discarded, so a failure there does not undo the save or turn the command into a refusal.
    if (Status saved = save_connection_config(app, config); !saved) return refuse(saved.error());
    (void)start_local_api(app);
    return desktop_context(app);
}

// An empty result means the name is not handled here, which differs from a rejected reply, where
// the command was recognised but failed.
std::optional<CommandReply> invoke_desktop_commands(DesktopApp& app, std::string_view name,
                                                    std::string_view args_json) {
    if (name == kContextCommand) {
        auto context = desktop_context(app);
        return context ? resolved(context.value()) : rejected(context.error());
    }
    if (name == kUpdateCommand) {
        auto args = parse_update_args(args_json);
        if (!args) return rejected(args.error());
        auto context = update_desktop_connection_config(app, args.value());
        return context ? resolved(context.value()) : rejected(context.error());
    }
    return std::nullopt;
}

}  // namespace teskar::desktop
