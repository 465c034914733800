#pragma once

#include "lib/desktop_app.h"

namespace teskar::desktop {

// True when a TCP connection to 127.0.0.1:8765 succeeds within 250 ms.
bool probe_api_port(DesktopApp& app);

// Probes every 100 ms for up to 5 s, then once more; true as soon as the port is found free.
bool wait_for_port_release(DesktopApp& app);

}  // namespace teskar::desktop
