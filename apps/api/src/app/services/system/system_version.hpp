#pragma once

namespace teskar::api::system {

// The version of the health report and of backup manifests, independent of the
// `app_version` setting.
inline constexpr const char* kVersion = "1.0.0";

}  // namespace teskar::api::system
