/*
 * Builds the wording of the shell's diagnostics in one place. The functions return finished text
 * and print nothing; callers such as run_shell and acquire_instance_lock pass it to the console.
 * No text ends in a newline, because Console::print_stderr adds one.
 */
#pragma once

#include <string>
#include <string_view>

#include "constants.h"

// The shell's diagnostics, one sentence each; `{...}` parts are filled by the helpers below.
namespace teskar::desktop::messages {

// Copies `a` and appends `b`, since std::string has no operator+ for a string_view before C++26.
inline std::string join(std::string_view a, std::string_view b) { return std::string(a).append(b); }

inline std::string port_occupied_before_start() {
    return "Port " + std::to_string(kApiPort) +
           " is occupied before the managed API starts; removing a stale teskar-api.exe process.";
}
inline std::string port_in_use_by_unmanaged_process() {
    return "Port " + std::to_string(kApiPort) +
           " is already in use by an unmanaged process. Close the other TESKAR instance or stop "
           "the process using that port, then reopen TESKAR Operations.";
}
// Like the other prefixes passed to join, this one ends in a colon and a blank, so `error` follows
// unchanged and decides how the line ends.
inline std::string cannot_inspect_state(std::string_view error) {
    return join("Unable to inspect the local API process state: ", error);
}
inline std::string cannot_resolve_local_app_data(std::string_view error) {
    return join("Unable to resolve Local AppData: ", error);
}
inline std::string cannot_create_data_directory(std::string_view error) {
    return join("Unable to create the desktop data directory: ", error);
}
inline std::string cannot_prepare_api(std::string_view error) {
    return join("Unable to prepare the local API: ", error);
}
inline std::string cannot_start_api(std::string_view error) {
    return join("Unable to start the local API: ", error);
}
inline std::string cannot_lock_state_when_storing() {
    return "Unable to lock the local API process state.";
}
inline std::string cannot_lock_state_during_shutdown(std::string_view error) {
    return join("Unable to lock the local API process state during shutdown: ", error);
}
// Announces the next step as well as the failure, so it is true only where the caller goes on to
// end the process tree.
inline std::string stop_request_failed(int pid, std::string_view error) {
    return "The stop request to API process " + std::to_string(pid) +
           " failed: " + std::string(error) + "; ending its process tree.";
}
// Dividing the count by 1000 gives seconds only while the deadline is held in milliseconds. With
// an integer count the division drops the remainder: 2500 would read as "2 s".
inline std::string stop_request_unanswered(int pid) {
    return "API process " + std::to_string(pid) + " did not end within " +
           std::to_string(kStopRequestDeadline.count() / 1000) +
           " s of the stop request; ending its process tree.";
}
// run_taskkill answers this when the killer could not be run. A killer that ran and gave a bad
// exit code is worded by taskkill_failed instead.
inline std::string cannot_run_taskkill(std::string_view error) {
    return join("Unable to run taskkill.exe: ", error);
}
inline std::string taskkill_failed(int pid, int code) {
    return "taskkill.exe could not terminate API process tree " + std::to_string(pid) +
           " (exit code " + std::to_string(code) + ").";
}
// Expects `failure` to be a whole sentence, because the added text starts with a blank and a
// capital. With taskkill_failed(42, 1) the line reads "... process tree 42 (exit code 1). Falling
// back to ...".
inline std::string falling_back_to_facility_kill(std::string_view failure) {
    return join(failure, " Falling back to killing the API child process directly.");
}
// "also" refers to an earlier failure, so this line makes sense only after that one has been
// reported.
inline std::string facility_kill_failed(int pid, std::string_view error) {
    return "The direct kill of API child process " + std::to_string(pid) +
           " also failed: " + std::string(error);
}
inline std::string port_remained_active(int pid) {
    return "Local API port remained active after terminating process " + std::to_string(pid) +
           "; applying image-name fallback cleanup.";
}
inline std::string port_not_released() {
    return "The local API process did not release port " + std::to_string(kApiPort) +
           " within the shutdown timeout.";
}
inline std::string cannot_stop_during_shutdown(std::string_view error) {
    return join("Unable to stop the local API during desktop shutdown: ", error);
}
inline std::string cannot_access_state_in_final_cleanup(std::string_view error) {
    return join("Unable to access the local API process state during final cleanup: ", error);
}
inline std::string cannot_stop_while_dropping_state(std::string_view error) {
    return join("Unable to stop the local API while dropping desktop state: ", error);
}
inline std::string sidecar_error(std::string_view error) {
    return join("TESKAR API sidecar error: ", error);
}
// Takes the code as text, so the caller can choose the words for a child that a signal ended and
// that has no exit code.
inline std::string sidecar_terminated(std::string_view code) {
    return join("TESKAR API sidecar terminated: ", code);
}

inline constexpr std::string_view kPoisonedLock = "poisoned lock: another task failed inside";

// The stack size is written out here and is not derived from kConfigThreadStack, so a change to
// that constant has to be repeated in this text.
inline constexpr std::string_view kConfigThreadFailed = "unable to create thread with 8MiB stack";
inline std::string context_creation_failed(std::string_view error) {
    return join("The generated application context failed during creation: ", error);
}
inline std::string build_failed(std::string_view error) {
    return join("error while building TESKAR desktop application: ", error);
}

// Takes the directory as text already made printable; acquire_instance_lock converts the path with
// path_to_text_lossy first.
inline std::string already_running(std::string_view data_directory) {
    return "TESKAR Operations is already running for the data directory " +
           std::string(data_directory) + "; close that window before starting another one.";
}
// acquire_instance_lock uses this for three failures: resolving the directory, creating it and
// trying the lock. `error` tells them apart.
inline std::string cannot_lock_data_directory(std::string_view error) {
    return join("Unable to lock the desktop data directory: ", error);
}

}  // namespace teskar::desktop::messages
