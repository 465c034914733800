#pragma once

#include "lib/api_process.h"
#include "platform/platform.h"

namespace teskar::desktop {

// The application handle the shell's operations receive: the platform and the managed
// `ApiProcess`. Destroying it performs the final clean-up of the local API.
class DesktopApp {
  public:
    explicit DesktopApp(Platform platform) : platform_(platform) {}
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;
    ~DesktopApp();

    Platform& platform() { return platform_; }
    ApiProcess& api_process_state() { return api_process_; }

  private:
    Platform platform_;
    ApiProcess api_process_;
};

}  // namespace teskar::desktop
