#pragma once

#include <memory>

#include "lib/desktop_app.h"
#include "platform/file_system.h"

namespace teskar::desktop {

// The outcome of taking the data directory's instance lock.
struct InstanceLock {
    bool another_instance_runs = false;
    std::unique_ptr<FileLock> lock;  // held for the program's life; empty when none was taken
};

// Takes the lock file of the data directory (created when missing). When another desktop
// program holds it, says so on the standard error stream; other failures are reported and the
// program goes on without the lock.
InstanceLock acquire_instance_lock(DesktopApp& app);

}  // namespace teskar::desktop
