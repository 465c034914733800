/*
 * Runs the program from the instance lock to the exit code. run_shell takes the lock, builds the
 * configuration, gives the window host its settings and callbacks, and then enters the host's
 * event loop. The lock comes first, so a second instance stops before it builds a configuration or
 * a window. The configuration must exist before the callbacks, because they refer to it.
 */
#include "lib/shell.h"

#include <optional>

#include "lib/api_supervisor.h"
#include "lib/application_config.h"
#include "lib/asset_server.h"
#include "lib/constants.h"
#include "lib/desktop_commands.h"
#include "lib/downloads.h"
#include "lib/messages.h"
#include "lib/single_instance.h"

namespace teskar::desktop {

namespace {

#ifdef NDEBUG
constexpr bool kDeveloperTools = false;
#else
constexpr bool kDeveloperTools = true;
#endif

constexpr int kAlreadyRunningExitCode = 1;

HostSpec host_spec(const ApplicationConfig& config, const ShellResources& resources) {
    HostSpec spec{config.main_window, config.origin, kDeveloperTools};
    spec.window.start_url = config.start_url();
    spec.window.icon_png = resources.window_icon_png;
    return spec;
}

// The lambdas hold references to app, config and assets, so all three must outlive the host's
// calls. run_shell keeps app and the configuration as locals until host.run has returned.
HostCallbacks host_callbacks(DesktopApp& app, const ApplicationConfig& config,
                             const EmbeddedAssetTable& assets) {
    HostCallbacks callbacks;
    callbacks.serve = [&assets, &config](std::string_view target) {
        return serve_embedded_asset(assets, config, target);
    };
    callbacks.invoke = [&app, &config](std::string_view name,
                                       std::string_view args) -> std::optional<CommandReply> {
        // An empty reply stands for a command this window may not use. The GTK host words it as
        // "not found", so the page does not learn that the command was refused.
        if (!config.command_allowed(config.main_window.label, name)) return std::nullopt;
        return invoke_desktop_commands(app, name, args);
    };
    // The result is dropped on purpose, so a failed API start does not by itself keep the event
    // loop from starting.
    callbacks.setup = [&app] { (void)start_local_api(app); };
    callbacks.on_run_event = [&app](RunEvent event) { on_run_event(app, event); };
    callbacks.download_destination = [&app](std::string_view suggested) {
        return download_destination(app, suggested);
    };
    return callbacks;
}

}  // namespace

int run_shell(Platform platform, WindowHost& host, const EmbeddedAssetTable& assets,
              const ShellResources& resources) {
    DesktopApp app(platform);
    // Must stay a named local: it owns the file lock, which is let go when run_shell returns.
    const InstanceLock instance = acquire_instance_lock(app);
    if (instance.another_instance_runs) return kAlreadyRunningExitCode;

    // The optional gives the lambda a place to build the result. It is read right after the call
    // returns, so spawn_thread_with_stack may report success only once the lambda has finished.
    std::optional<Result<ApplicationConfig>> built;
    const Status thread = platform.tasks.spawn_thread_with_stack(kConfigThreadStack, [&] {
        built.emplace(build_application_context(resources.application_config_json));
    });
    if (!thread) {
        platform.console.print_stderr(messages::kConfigThreadFailed);
        return kFatalExitCode;
    }
    if (!built->ok()) {
        platform.console.print_stderr(messages::context_creation_failed(built->error()));
        return kFatalExitCode;
    }
    const ApplicationConfig& config = built->value();

    if (Status ready =
            host.build(host_spec(config, resources), host_callbacks(app, config, assets));
        !ready) {
        platform.console.print_stderr(messages::build_failed(ready.error()));
        return kFatalExitCode;
    }
    return host.run();
}

}  // namespace teskar::desktop
