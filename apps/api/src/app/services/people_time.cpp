/*
 * Turns stored UTC moments into text in a person's time zone. A zone name is looked up in the
 * time-zone database with fallbacks, so an unusable name leads to another zone and not to an
 * error. A null zone pointer stands for UTC throughout and is handled apart when formatting.
 */
#include "app/services/people_time.hpp"

#include <date/tz.h>

#include <stdexcept>

#include "app/models/user_preference.hpp"

namespace teskar::api {
namespace {

constexpr const char* kFormat = "%Y-%m-%d %H:%M %Z";

// The pointer refers to an entry owned by the date library's database; callers must not free it.
const date::time_zone* find_zone(std::string_view name) {
    if (name.empty()) return nullptr;
    try {
        return date::locate_zone(name);
    } catch (const std::exception&) {
        // Unknown names, and a database that cannot be read at all.
        return nullptr;
    }
}

}  // namespace

DisplayZone display_zone(std::string_view name) {
    if (const date::time_zone* zone = find_zone(name)) return DisplayZone(zone);
    if (const date::time_zone* zone = find_zone(DEFAULT_TIMEZONE)) return DisplayZone(zone);
    return DisplayZone::utc();
}

std::string user_timezone_name(db::Session& session, std::string_view username) {
    // The stored name is looked up before it is returned, so an outdated or misspelt preference
    // gives the default name.
    if (!username.empty())
        if (const auto preference = session.get<UserPreference>(std::string(username)))
            if (find_zone(preference->timezone)) return preference->timezone;
    return std::string(DEFAULT_TIMEZONE);
}

DisplayZone user_display_zone(db::Session& session, std::string_view username) {
    return display_zone(user_timezone_name(session, username));
}

std::string time_for_people(const DateTime& moment, const DisplayZone& zone) {
    return format_for_people(moment, zone, kFormat);
}

std::string format_for_people(const DateTime& moment, const DisplayZone& zone, const char* format) {
    const date::sys_time<std::chrono::microseconds> point{std::chrono::microseconds(moment.micros)};
    // A null pointer cannot be given to make_zoned; the plain system time is already UTC and
    // formats as such.
    if (!zone.zone()) return date::format(format, point);
    return date::format(format, date::make_zoned(zone.zone(), point));
}

}  // namespace teskar::api
