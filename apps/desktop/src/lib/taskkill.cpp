/*
 * Ends processes by process id or by image name. An error means that the killer could not be run;
 * a killer that ran gives its exit code, which the caller must still check.
 */
#include "lib/taskkill.h"

#include "lib/messages.h"

namespace teskar::desktop {

Result<int> run_taskkill(DesktopApp& app, const TaskkillTarget& target) {
    ProcessList& processes = app.platform().processes;
    Result<int> outcome = target.kind == TaskkillTarget::Kind::process_id
                              ? processes.end_process_tree(target.pid)
                              : processes.end_image_processes(target.image_name);
    if (!outcome) return make_error(messages::cannot_run_taskkill(outcome.error()));
    return outcome;
}

}  // namespace teskar::desktop
