/*
 * Loads the single settings row and keeps its critical time-out above the stale one as far as the
 * cap allows, writing only in a write session.
 */
#include "app/services/gps/gps_settings.hpp"

#include <algorithm>
#include <cstdint>

namespace teskar::api::gps {
namespace {

constexpr std::int64_t kSettingsId = 1;

bool repair(GPSSettings& settings) {
    // Stale 300 with critical 300 becomes 900.
    if (settings.critical_after_seconds > settings.stale_after_seconds) return false;
    settings.critical_after_seconds =
        std::min(settings.stale_after_seconds * 3, kMaxCriticalAfterSeconds);
    return true;
}

}  // namespace

GPSSettings get_settings(db::Session& session) {
    const auto defaults = [&session] { return GPSSettings{.updated_at = session.now()}; };
    const bool writable = session.mode() == db::TransactionMode::Write;
    // A read session gets the defaults as a plain value and adds no row.
    GPSSettings settings = writable ? session.get_or_add<GPSSettings>(kSettingsId, defaults)
                                    : session.get<GPSSettings>(kSettingsId).value_or(defaults());
    // The repair runs in either mode; only the write depends on `writable`.
    if (repair(settings) && writable)
        session.update_columns(settings, &GPSSettings::critical_after_seconds);
    return settings;
}

}  // namespace teskar::api::gps
