#pragma once

#include <string>
#include <string_view>

#include "app/datetime.hpp"
#include "app/db/session.hpp"

namespace date {
class time_zone;
}

// Time shown to people (documents, e-mails, stamped actions): stored UTC moments in a
// person's preferred zone of the system's time-zone database.
namespace teskar::api {

inline constexpr std::string_view DEFAULT_TIMEZONE = "America/New_York";

// A zone of the time-zone database, or UTC.
class DisplayZone {
  public:
    static DisplayZone utc() { return DisplayZone(nullptr); }
    explicit DisplayZone(const date::time_zone* zone) : zone_(zone) {}

    const date::time_zone* zone() const { return zone_; }  // nullptr for UTC

  private:
    const date::time_zone* zone_;
};

// The zone named `name`; an empty name or one the database does not know gives
// DEFAULT_TIMEZONE, and UTC when that is unknown too.
DisplayZone display_zone(std::string_view name);

// The name of `username`'s display zone: the zone of the user's preference row when the
// database knows it, else DEFAULT_TIMEZONE (also for an empty user name, a missing row or
// an empty value). Reads through `session`, writes nothing.
std::string user_timezone_name(db::Session& session, std::string_view username);

// display_zone of user_timezone_name.
DisplayZone user_display_zone(db::Session& session, std::string_view username);

// `moment` (UTC) in `zone` as "%Y-%m-%d %H:%M %Z", e.g. "2026-03-01 09:05 EST"; the
// abbreviation as the database gives it ("UTC" for UTC, "+04" in some zones).
std::string time_for_people(const DateTime& moment, const DisplayZone& zone);

// `moment` (UTC) in `zone` in a strftime-like `format` of the date library.
std::string format_for_people(const DateTime& moment, const DisplayZone& zone, const char* format);

}  // namespace teskar::api
