#include "app/services/gps/gps_settings.hpp"

#include <algorithm>
#include <cstdint>

namespace teskar::api::gps {
namespace {

constexpr std::int64_t kSettingsId = 1;

bool repair(GPSSettings& settings) {
    if (settings.critical_after_seconds > settings.stale_after_seconds) return false;
    settings.critical_after_seconds =
        std::min(settings.stale_after_seconds * 3, kMaxCriticalAfterSeconds);
    return true;
}

}  // namespace

GPSSettings get_settings(db::Session& session) {
    const std::optional<GPSSettings> found = session.get<GPSSettings>(kSettingsId);
    const bool writable = session.mode() == db::TransactionMode::Write;
    GPSSettings settings = found.value_or(GPSSettings{});
    if (!found) {
        settings.updated_at = session.now();
        // Another session may add row 1 at the same moment: then read that one.
        if (writable && !session.add_if_absent(settings))
            settings = *session.get<GPSSettings>(kSettingsId);
    }
    if (repair(settings) && writable)
        session.update_columns(settings, &GPSSettings::critical_after_seconds);
    return settings;
}

}  // namespace teskar::api::gps
