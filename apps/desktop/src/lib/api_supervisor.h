#pragma once

#include <memory>
#include <string_view>

#include "lib/desktop_app.h"
#include "platform/child_process.h"
#include "platform/result.h"
#include "platform/window_host.h"

namespace teskar::desktop {

// The setup step: in standalone mode makes sure one managed `teskar-api` serves 127.0.0.1:8765
// (clearing a stale one first); in any other mode stops the managed one. Failures go to
// `write_startup_error_log`; always answers success.
Status start_local_api(DesktopApp& app);

// Takes the stored child out and ends its process tree; success when there is none.
Status stop_local_api(DesktopApp& app);

// Asks `child` to stop and, when it has not ended within kStopRequestDeadline, ends its process
// tree; then waits until the port is released.
Status terminate_api_process(DesktopApp& app, std::unique_ptr<ChildHandle> child);

// Replaces logs/desktop-startup-error.log of the data directory (of the current directory when
// that cannot be resolved) with `message` and writes it to the standard error stream.
void write_startup_error_log(DesktopApp& app, std::string_view message);

// Copies a child's error and termination reports to the standard error stream until it ends.
void log_sidecar_events(Console& console, ChildEventReceiver& receiver);

// Stops the local API on a close request, an exit request and the exit; never vetoes them.
void on_run_event(DesktopApp& app, RunEvent event);

}  // namespace teskar::desktop
