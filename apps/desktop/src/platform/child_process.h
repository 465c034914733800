#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace teskar::desktop {

// One report of a running child.
struct ChildEvent {
    enum class Kind { stdout_bytes, stderr_bytes, error, terminated };
    Kind kind;
    std::string text;              // bytes of output, or the error text
    std::optional<int> exit_code;  // terminated: the exit code, when it exited normally
    std::optional<int> signal;     // terminated: the signal that ended it, when one did
};

// The receiving end of a child's reports.
class ChildEventReceiver {
  public:
    virtual ~ChildEventReceiver() = default;
    // Blocks until the next report; empty once the child's reporters have all finished.
    virtual std::optional<ChildEvent> next_child_event() = 0;
};

// A started child. Destroying the handle releases it (closes the handle and the write end of
// the child's standard input) and never ends the process.
class ChildHandle {
  public:
    virtual ~ChildHandle() = default;
    virtual int child_pid() const = 0;
    // Asks the child to end itself, the platform's gentle way (SIGTERM on Linux, to the child
    // alone); the child may take its time or not end at all.
    virtual Status request_stop() = 0;
    // Waits at most `within` for the child to end; true once it has ended (at once when it had).
    virtual bool wait_for_exit(std::chrono::milliseconds within) = 0;
    // Kills the child; the caller then releases the handle.
    virtual Status kill_child() = 0;
};

struct ChildCommand {
    std::string program;
    std::vector<std::string> arguments;
    // Added to the inherited environment, in this order; a name already present is replaced.
    std::vector<std::pair<std::string, std::string>> environment;
};

struct SpawnedChild {
    std::shared_ptr<ChildEventReceiver> events;
    std::unique_ptr<ChildHandle> handle;
};

// Starts auxiliary programs shipped beside the desktop program.
class ChildProcessFacility {
  public:
    virtual ~ChildProcessFacility() = default;
    // The path of the sidecar `name` in the directory of the running executable.
    virtual Result<std::string> locate_sidecar(std::string_view name) = 0;
    // Starts `command` with piped standard streams, no console window and in a process tree of
    // its own.
    virtual Result<SpawnedChild> spawn_sidecar(const ChildCommand& command) = 0;
};

}  // namespace teskar::desktop
