#pragma once

#include <string_view>

#include "platform/result.h"

namespace teskar::desktop {

// Ends processes the way the system's process killer does; answers the killer's exit code
// (0 when the processes were ended) or why the killer could not run.
class ProcessList {
  public:
    virtual ~ProcessList() = default;
    // Ends the process `pid` together with every process of its tree, forcibly.
    virtual Result<int> end_process_tree(int pid) = 0;
    // Ends, with their trees, every process of the current user that runs this program's own
    // sidecar of the image name `image_name`, forcibly.
    virtual Result<int> end_image_processes(std::string_view image_name) = 0;
};

}  // namespace teskar::desktop
