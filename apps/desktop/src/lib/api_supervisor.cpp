/*
 * Starts, watches and stops the local API process. A start reads the connection mode, then either
 * stops the managed child or reuses, replaces or launches one. A stop takes the handle out of the
 * shared slot, asks the child to end, resorts to force, and counts as done only when the port is
 * released. Window events and the application's destructor lead to the same termination path.
 * Failures travel as Status values until a caller logs them.
 */
#include "lib/api_supervisor.h"

#include <optional>
#include <string>

#include "lib/connection_config.h"
#include "lib/constants.h"
#include "lib/data_directory.h"
#include "lib/messages.h"
#include "lib/port_watch.h"
#include "lib/taskkill.h"

namespace teskar::desktop {

namespace {

// Clears the port before a start: a stale service of ours is ended and the port awaited.
Status clear_stale_service(DesktopApp& app) {
    // A free port is the normal case and ends here, with no process killed.
    if (!probe_api_port(app)) return Status::success();
    app.platform().console.print_stderr(messages::port_occupied_before_start());
    (void)run_taskkill(app, TaskkillTarget::image(std::string(kSidecarImageName)));
    // The kill's own result is ignored because the port decides: if it stays taken, something else
    // holds it and starting would be pointless.
    if (!wait_for_port_release(app))
        return make_error(messages::port_in_use_by_unmanaged_process());
    return Status::success();
}

// Starts `teskar-api` from beside the executable and stores its handle.
Status launch_service(DesktopApp& app) {
    // Each step returns at its first failure, so no process is spawned unless the data directory
    // exists and the program was found.
    Platform& platform = app.platform();
    auto data_directory = resolve_data_directory(app);
    if (!data_directory) return make_error(data_directory.error());
    if (Status created = platform.files.create_dir_all(data_directory.value()); !created) {
        return make_error(messages::cannot_create_data_directory(created.error()));
    }
    auto program = platform.children.locate_sidecar(kSidecarName);
    if (!program) return make_error(messages::cannot_prepare_api(program.error()));

    ChildCommand command{program.value(), {}, {}};
    command.environment.emplace_back(kDataDirEnv, data_directory.value().native());
    command.environment.emplace_back(kApiPortEnv, kApiPortText);
    auto spawned = platform.children.spawn_sidecar(command);
    if (!spawned) return make_error(messages::cannot_start_api(spawned.error()));

    // The task shares ownership of the receiver, which therefore survives this function; the
    // console is captured by reference and must outlive the task.
    std::shared_ptr<ChildEventReceiver> events = spawned.value().events;
    Console& console = platform.console;
    platform.tasks.spawn_async_task([&console, events] { log_sidecar_events(console, *events); });

    auto stored = app.api_process_state().with_child([&](ApiProcess::Slot& slot) {
        slot = std::move(spawned.value().handle);
        return true;
    });
    // On a poisoned lock the handle was never moved, so it is still in spawned and is released on
    // return.
    if (!stored) return make_error(messages::cannot_lock_state_when_storing());
    return Status::success();
}

// A stored handle does not prove that the service runs, since nothing clears the slot when the
// child ends by itself. So the port is probed as well: handle and answer keep the child, a handle
// without an answer stops it and launches anew, and no handle goes straight to clearing and
// launching.
Status ensure_local_api(DesktopApp& app) {
    auto has_child =
        app.api_process_state().with_child([](ApiProcess::Slot& slot) { return slot != nullptr; });
    if (!has_child) return make_error(messages::cannot_inspect_state(has_child.error()));
    if (has_child.value()) {
        if (probe_api_port(app)) return Status::success();
        if (Status stopped = stop_local_api(app); !stopped) return stopped;
    }
    if (Status cleared = clear_stale_service(app); !cleared) return cleared;
    return launch_service(app);
}

// Asks the service to stop and gives it kStopRequestDeadline to end on its own, so that its own
// stop lets deliveries in flight finish; false when it has not ended.
bool stopped_on_request(Console& console, ChildHandle& child, int pid) {
    if (Status asked = child.request_stop(); !asked) {
        console.print_stderr(messages::stop_request_failed(pid, asked.error()));
        return false;
    }
    // True only when the child ended in time; a refused or unanswered request is reported here,
    // and the caller then moves on to force.
    if (child.wait_for_exit(kStopRequestDeadline)) return true;
    console.print_stderr(messages::stop_request_unanswered(pid));
    return false;
}

// Ends the process tree of `child` forcibly, the child-process facility's kill standing in when
// the process killer fails; the handle is released either way.
void end_process_tree(DesktopApp& app, std::unique_ptr<ChildHandle> child, int pid) {
    // This function owns the handle, so each return below releases it.
    Console& console = app.platform().console;
    auto killed = run_taskkill(app, TaskkillTarget::tree_of(pid));
    if (killed && killed.value() == 0) return;
    // Two different failures meet here: the killer ran and gave a nonzero exit code, or it could
    // not be run at all.
    const std::string failure =
        killed ? messages::taskkill_failed(pid, killed.value()) : killed.error();
    console.print_stderr(messages::falling_back_to_facility_kill(failure));
    if (Status direct = child->kill_child(); !direct) {
        console.print_stderr(messages::facility_kill_failed(pid, direct.error()));
    }
}

// An exit code takes precedence over a signal, so signal 9 without an exit code gives "signal 9",
// and neither gives "unknown".
std::string termination_code(const ChildEvent& event) {
    if (event.exit_code) return std::to_string(*event.exit_code);
    if (event.signal) return "signal " + std::to_string(*event.signal);
    return "unknown";
}

}  // namespace

Status start_local_api(DesktopApp& app) {
    // The configuration is read on every call, so a changed mode takes effect at the next start.
    if (read_connection_config(app).connection_mode != kStandaloneMode) {
        if (Status stopped = stop_local_api(app); !stopped) {
            write_startup_error_log(app, stopped.error());
        }
        return Status::success();
    }
    if (Status started = ensure_local_api(app); !started) {
        write_startup_error_log(app, started.error());
    }
    return Status::success();
}

Status stop_local_api(DesktopApp& app) {
    // Only the move happens under the lock; the slow termination runs outside it and does not
    // block other users of the slot. The slot is left empty, so a repeated stop finds nothing and
    // succeeds.
    auto taken =
        app.api_process_state().with_child([](ApiProcess::Slot& slot) { return std::move(slot); });
    if (!taken) return make_error(messages::cannot_lock_state_during_shutdown(taken.error()));
    if (!taken.value()) return Status::success();
    return terminate_api_process(app, std::move(taken).value());
}

Status terminate_api_process(DesktopApp& app, std::unique_ptr<ChildHandle> child) {
    Console& console = app.platform().console;
    // Read first, because the handle is released before the later messages need the pid. The child
    // must not be null.
    const int pid = child->child_pid();
    if (stopped_on_request(console, *child, pid)) {
        child.reset();
    } else {
        end_process_tree(app, std::move(child), pid);
    }
    // The end of the process is not enough: a new service can bind only after the port is free.
    if (wait_for_port_release(app)) return Status::success();

    // Second attempt, now by image name instead of pid, for a process that the steps above did not
    // reach.
    console.print_stderr(messages::port_remained_active(pid));
    (void)run_taskkill(app, TaskkillTarget::image(std::string(kSidecarImageName)));
    if (wait_for_port_release(app)) return Status::success();
    return make_error(messages::port_not_released());
}

void write_startup_error_log(DesktopApp& app, std::string_view message) {
    FileSystem& files = app.platform().files;
    auto data_directory = resolve_data_directory(app);
    // Without a data directory the log goes below the current directory, so the failure still
    // leaves a file where possible.
    const std::filesystem::path base = data_directory ? data_directory.value() : ".";
    const std::filesystem::path logs = base / kLogsFolder;
    (void)files.create_dir_all(logs);
    (void)files.write_file(logs / kStartupLogName, message);
    // The results of the file operations are dropped, so the message reaches the console even when
    // the log cannot be written.
    app.platform().console.print_stderr(message);
}

void log_sidecar_events(Console& console, ChildEventReceiver& receiver) {
    // Waits for one event after another, so it belongs in a background task; it ends at the
    // termination event or when the receiver has no more to give.
    while (std::optional<ChildEvent> event = receiver.next_child_event()) {
        switch (event->kind) {
            case ChildEvent::Kind::stdout_bytes:
            case ChildEvent::Kind::stderr_bytes:
                break;  // the service keeps its own log files
            case ChildEvent::Kind::error:
                console.print_stderr(messages::sidecar_error(event->text));
                break;
            case ChildEvent::Kind::terminated:
                console.print_stderr(messages::sidecar_terminated(termination_code(*event)));
                return;
        }
    }
}

void on_run_event(DesktopApp& app, RunEvent event) {
    switch (event) {
        case RunEvent::close_requested:
        case RunEvent::exit_requested:
        case RunEvent::exit:
            // One shutdown can bring several of these events; the first stop empties the slot and
            // the later ones return success at once.
            if (Status stopped = stop_local_api(app); !stopped) {
                app.platform().console.print_stderr(
                    messages::cannot_stop_during_shutdown(stopped.error()));
            }
            break;
    }
}

DesktopApp::~DesktopApp() {
    Console& console = platform_.console;
    if (api_process_.poisoned()) {
        console.print_stderr(
            messages::cannot_access_state_in_final_cleanup(messages::kPoisonedLock));
        // With a poisoned lock with_child would only answer an error, so the handle is taken
        // directly and just released, without a stop request or a wait for the port.
        api_process_.take_ignoring_poison().reset();
        return;
    }
    // Usually empty by now, as the exit events have already stopped the child; this covers an
    // application that ends without them.
    if (ApiProcess::Slot child = api_process_.take_ignoring_poison()) {
        if (Status stopped = terminate_api_process(*this, std::move(child)); !stopped) {
            console.print_stderr(messages::cannot_stop_while_dropping_state(stopped.error()));
        }
    }
}

}  // namespace teskar::desktop
