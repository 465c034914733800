#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Fixed values of the local API supervision and the desktop profile.
namespace teskar::desktop {

inline constexpr std::string_view kApiAddress = "127.0.0.1";
inline constexpr std::uint16_t kApiPort = 8765;
inline constexpr std::string_view kApiPortText = "8765";
inline constexpr std::chrono::milliseconds kProbeTimeout{250};
inline constexpr std::chrono::milliseconds kReleaseDeadline{5000};
inline constexpr std::chrono::milliseconds kProbePause{100};
// How long a stop waits for the service to end on its own before its tree is ended: a little
// above the few seconds the service's own stop gives deliveries in flight.
inline constexpr std::chrono::milliseconds kStopRequestDeadline{10000};

inline constexpr std::string_view kSidecarName = "teskar-api";
inline constexpr std::string_view kSidecarImageName = "teskar-api.exe";

inline constexpr std::string_view kDataDirEnv = "TESKAR_DESKTOP_DATA_DIR";
inline constexpr std::string_view kApiPortEnv = "TESKAR_DESKTOP_API_PORT";
inline constexpr std::string_view kCompanyFolder = "Brantel";
inline constexpr std::string_view kProductFolder = "TESKAR Operations";
inline constexpr std::string_view kLogsFolder = "logs";
inline constexpr std::string_view kStartupLogName = "desktop-startup-error.log";
inline constexpr std::string_view kConnectionConfigName = "desktop-client-config.json";
inline constexpr std::string_view kInstanceLockName = "teskar-operations-desktop.lock";

inline constexpr std::string_view kDesktopVersion = "1.0.0";
inline constexpr std::string_view kStandaloneMode = "standalone";
inline constexpr std::string_view kSiteServerMode = "site_server";
inline constexpr std::string_view kStandaloneApiUrl = "http://127.0.0.1:8765/api/v1";
inline constexpr std::string_view kApiPathSuffix = "/api/v1";

inline constexpr std::size_t kConfigThreadStack = 8u * 1024u * 1024u;
inline constexpr int kFatalExitCode = 101;

}  // namespace teskar::desktop
