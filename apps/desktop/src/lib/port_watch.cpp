/*
 * Judges the API port by connecting to it: a connection means the port is in use, and a failed
 * attempt counts as free.
 */
#include "lib/port_watch.h"

#include "lib/constants.h"

namespace teskar::desktop {

bool probe_api_port(DesktopApp& app) {
    return app.platform().tcp.connect_with_timeout(kApiAddress, kApiPort, kProbeTimeout);
}

bool wait_for_port_release(DesktopApp& app) {
    Clock& clock = app.platform().clock;
    const auto deadline = clock.now() + kReleaseDeadline;
    while (clock.now() < deadline) {
        if (!probe_api_port(app)) return true;
        clock.sleep_for(kProbePause);
    }
    // The port may have been released during the last pause, so the deadline alone does not
    // decide.
    return !probe_api_port(app);
}

}  // namespace teskar::desktop
