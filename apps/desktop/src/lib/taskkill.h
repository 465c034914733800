#pragma once

#include <string>

#include "lib/desktop_app.h"
#include "platform/result.h"

namespace teskar::desktop {

// What the process killer is asked to end, always forcibly and with the whole tree.
struct TaskkillTarget {
    enum class Kind { process_id, image_name };
    Kind kind;
    int pid = 0;
    std::string image_name;

    static TaskkillTarget tree_of(int pid) { return {Kind::process_id, pid, {}}; }
    static TaskkillTarget image(std::string name) { return {Kind::image_name, 0, std::move(name)}; }
};

// The killer's exit code, or "Unable to run taskkill.exe: {error}".
Result<int> run_taskkill(DesktopApp& app, const TaskkillTarget& target);

}  // namespace teskar::desktop
