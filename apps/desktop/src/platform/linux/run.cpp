/*
 * Creates the Linux implementations of the platform interfaces and passes them, with the window
 * host, the embedded web assets, the configuration and the icon, to run_shell, whose result it
 * returns.
 */
#include "platform/linux/run.h"

#include "lib/embedded_assets.h"
#include "lib/shell.h"
#include "platform/linux/gtk_window_host.h"
#include "platform/linux/linux_platform.h"
#include "shell_resources.h"

namespace teskar::desktop {

int run() {
    using namespace linux_platform;
    static StderrConsole console;  // outlives the detached event tasks
    auto program_dir = executable_dir();
    // If the executable's folder cannot be found, the sidecar is looked for relative to the
    // working directory.
    const std::filesystem::path dir = program_dir ? program_dir.value() : ".";
    SteadyClock clock;
    SocketProbe tcp;
    ProcfsProcessList processes(dir);
    SpawnedChildProcesses children(dir);
    ThreadTaskRuntime tasks;
    XdgEnvironment environment;
    PosixFileSystem files;
    GtkWindowHost host(console);
    return run_shell({console, clock, tcp, processes, children, tasks, environment, files}, host,
                     embedded_web_assets(),
                     {generated::kApplicationConfigJson, generated::kWindowIconPng});
}

}  // namespace teskar::desktop
