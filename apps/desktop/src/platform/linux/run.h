#pragma once

namespace teskar::desktop {

// The desktop program on Linux: the POSIX platform, the GTK window and the embedded web build.
int run();

}  // namespace teskar::desktop
