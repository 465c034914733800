/*
 * Makes sure one desktop program at a time uses a data directory, by locking a file in it. The
 * directory is resolved and created first, because the lock file lives inside it. The caller must
 * keep the returned lock for as long as it wants to hold the directory.
 */
#include "lib/single_instance.h"

#include "lib/constants.h"
#include "lib/data_directory.h"
#include "lib/messages.h"

namespace teskar::desktop {

InstanceLock acquire_instance_lock(DesktopApp& app) {
    Platform& platform = app.platform();
    const auto report = [&](const std::string& error) {
        platform.console.print_stderr(messages::cannot_lock_data_directory(error));
        // The default value says that no other instance runs, so the caller carries on without a
        // lock.
        return InstanceLock{};
    };
    auto data_directory = resolve_data_directory(app);
    if (!data_directory) return report(data_directory.error());
    if (Status created = platform.files.create_dir_all(data_directory.value()); !created) {
        return report(created.error());
    }
    auto attempt = platform.files.try_lock_file(data_directory.value() / kInstanceLockName);
    if (!attempt) return report(attempt.error());
    // A successful attempt with an empty lock means that another process holds the file, which is
    // not an error.
    if (!attempt.value().lock) {
        platform.console.print_stderr(
            messages::already_running(path_to_text_lossy(data_directory.value())));
        return InstanceLock{true, nullptr};
    }
    return InstanceLock{false, std::move(attempt.value().lock)};
}

}  // namespace teskar::desktop
