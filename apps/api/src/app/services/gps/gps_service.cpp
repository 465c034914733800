/*
 * Turns stored location rows into the tracking answers of the API. A location first gets the site,
 * status and dispatch id of its user's status row through copy_context, then view_location derives
 * the state, distance and geofence result, and serialize_location writes the view as JSON that
 * gps_summary can count. Single locations fetch their context by query or by one joined, locked
 * read, while location_views loads the status rows and sites up front. Settings pass through
 * get_settings, so the thresholds used here have been through the repair. History points are
 * copied from a location and deleted by age.
 */
#include "app/services/gps/gps_service.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include "app/db/column_type.hpp"
#include "app/db/query.hpp"
#include "app/text.hpp"

namespace teskar::api::gps {
namespace {

constexpr std::int64_t kSettingsId = 1;
constexpr double kSecondsPerDay = 86'400.0;

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// A missing value is written as null, so its key still appears in the object.
Json number_or_null(const std::optional<double>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json time_or_null(const std::optional<DateTime>& value) {
    return value ? Json(to_api_text(*value)) : Json(nullptr);
}

// Tests presence, not value: a latitude or longitude of 0.0 is a fix, while one coordinate alone
// is not.
bool has_fix(const GPSLocation& location) { return location.latitude && location.longitude; }

// The device state when it is one that passes through, else `otherwise`.
std::string passed_through(const std::string& raw, std::string_view otherwise) {
    // The comparison is exact, so the caller trims the device state first.
    if (raw == kUnavailable || raw == kPermissionDenied) return raw;
    return std::string(otherwise);
}

// Answers whether it changed the value, which tells get_settings if a write is due. With stale 300
// and critical 200 the critical value becomes 900; with stale 3,000 the triple of 9,000 is held to
// 7,200.
bool repair(GPSSettings& settings) {
    if (settings.critical_after_seconds > settings.stale_after_seconds) return false;
    settings.critical_after_seconds =
        std::min(settings.stale_after_seconds * 3, kMaxCriticalAfterSeconds);
    return true;
}

// The selected columns of Row's table under `alias`, in declaration order.
template <class Row>
std::string columns_of(std::string_view alias, db::Dialect dialect) {
    // The order of this list is what cells_of relies on when it cuts a result row back into
    // tables, so both must walk the same column list.
    std::string text;
    for (const db::ColumnInfo& column : Row::table().info().columns) {
        if (!text.empty()) text += ", ";
        text += db::select_expression(std::string(alias) + "." + db::quote_identifier(column.name),
                                      column.type, dialect);
    }
    return text;
}

// A location row, its user's status row and the site its copied context names, in one
// statement kept on the connection; on PostgreSQL the location row is locked.
std::string tracked_location_sql(db::Dialect dialect) {
    const auto table = [](const auto& row_table) {
        return db::quote_identifier(row_table.info().name);
    };
    // The CASE picks the name that copy_context will put into the location: the status row's site
    // when there is such a row, even an empty one, else the location's own. The test against ''
    // matches copy_context, which looks up no site for an empty name. Outer joins keep the
    // location row when the status row or site is absent.
    std::string sql = "SELECT " + columns_of<GPSLocation>("l", dialect) + ", " +
                      columns_of<OfficerStatus>("o", dialect) + ", " +
                      columns_of<Site>("s", dialect) + " FROM " + table(GPSLocation::table()) +
                      " l LEFT JOIN " + table(OfficerStatus::table()) +
                      " o ON o.\"username\" = l.\"username\" LEFT JOIN " + table(Site::table()) +
                      " s ON s.\"name\" = CASE WHEN o.\"username\" IS NULL THEN l.\"site\" "
                      "ELSE o.\"site\" END AND s.\"name\" <> '' WHERE l.\"username\" = :p1";
    // Only l is named because PostgreSQL refuses FOR UPDATE on the nullable side of an outer join;
    // status and site rows stay unlocked.
    if (dialect == db::Dialect::Postgresql) sql += " FOR UPDATE OF l";
    return sql;
}

// Cuts the next table's cells out of a joined row and moves `next` past them. Calls must follow
// the SELECT order of location, status row and site, or cells land in the wrong type.
template <class Row>
std::vector<db::Value> cells_of(const std::vector<db::Value>& cells, std::size_t& next) {
    const std::size_t count = Row::table().info().columns.size();
    std::vector<db::Value> own(cells.begin() + static_cast<std::ptrdiff_t>(next),
                               cells.begin() + static_cast<std::ptrdiff_t>(next + count));
    next += count;
    return own;
}

// The joined row's cells of `Row`, or none when the outer join found no row (its key
// is null).
template <class Row>
std::optional<Row> joined_row(const std::vector<db::Value>& cells, std::size_t& next) {
    const std::size_t key = Row::table().key_index();
    // The cells are taken before the null test, so `next` moves past this table even when the join
    // found nothing and the following table still starts at the right cell.
    std::vector<db::Value> own = cells_of<Row>(cells, next);
    if (std::holds_alternative<std::monostate>(own.at(key))) return std::nullopt;
    return db::Session::row_from_cells<Row>(own);
}

std::optional<TrackedLocation> locked_tracked_location(db::Session& session,
                                                       const std::string& username) {
    // Both texts are built on the first call and reused afterwards, since the column lists do not
    // depend on the user.
    static const std::string sqlite_sql = tracked_location_sql(db::Dialect::Sqlite);
    static const std::string postgres_sql = tracked_location_sql(db::Dialect::Postgresql);
    const db::ResultSet result = session.select(
        session.dialect() == db::Dialect::Sqlite ? sqlite_sql : postgres_sql, {username});
    if (result.rows.empty()) return std::nullopt;
    const std::vector<db::Value>& cells = result.rows.front();
    std::size_t next = 0;
    TrackedLocation tracked{
        db::Session::row_from_cells<GPSLocation>(cells_of<GPSLocation>(cells, next)), {}};
    // The status row must be taken before the site, because both calls advance the same `next`.
    tracked.context.officer = joined_row<OfficerStatus>(cells, next);
    tracked.context.site = joined_row<Site>(cells, next);
    return tracked;
}

}  // namespace

GPSSettings get_settings(db::Session& session) {
    const std::optional<GPSSettings> found = session.get<GPSSettings>(kSettingsId);
    const bool writable = session.mode() == db::TransactionMode::Write;
    GPSSettings settings = found.value_or(GPSSettings{});
    if (!found) {
        // The defaults are stamped with the session's time, as no caller's `now` reaches this
        // function.
        settings.updated_at = session.now();
        // Another session may add row 1 at the same moment: then read that one.
        if (writable && !session.add_if_absent(settings))
            settings = *session.get<GPSSettings>(kSettingsId);
    }
    // The repair comes first in the condition, so a read session also answers the corrected value
    // and merely skips the write.
    if (repair(settings) && writable)
        session.update_columns(settings, &GPSSettings::critical_after_seconds);
    return settings;
}

double distance_m(double latitude1, double longitude1, double latitude2, double longitude2) {
    const double lat1 = radians(latitude1), lat2 = radians(latitude2);
    const double half_lat = radians(latitude2 - latitude1) / 2;
    const double half_lon = radians(longitude2 - longitude1) / 2;
    double a = std::sin(half_lat) * std::sin(half_lat) +
               std::cos(lat1) * std::cos(lat2) * std::sin(half_lon) * std::sin(half_lon);
    a = std::clamp(a, 0.0, 1.0);
    return 2 * kEarthRadiusMeters * std::asin(std::sqrt(a));
}

namespace {

// Copies the user's status row into `location`, then finds the site it names.
template <class FindSite>
LocationContext copy_context(GPSLocation& location, std::optional<OfficerStatus> officer,
                             const FindSite& find_site) {
    LocationContext context;
    context.officer = std::move(officer);
    // Without a status row the location keeps the site, status and dispatch id it was stored with.
    if (context.officer) {
        location.site = context.officer->site;
        location.officer_status = context.officer->status;
        location.current_dispatch_id = context.officer->current_dispatch_id;
    }
    // Runs after the copy, so the search uses the status row's site and not the name the location
    // held before.
    if (!location.site.empty()) context.site = find_site(location.site);
    return context;
}

// Hands out a copy, so one map entry can serve many locations that name the same site.
template <class Row>
std::optional<Row> found(const std::map<std::string, Row>& rows, const std::string& key) {
    const auto it = rows.find(key);
    if (it == rows.end()) return std::nullopt;
    return it->second;
}

}  // namespace

// Reads the status row and, when a site is named, the site for this one location. For whole lists
// location_views avoids these queries per row.
LocationContext context_for(db::Session& session, GPSLocation& location) {
    return copy_context(location, session.get<OfficerStatus>(location.username),
                        [&](const std::string& name) {
                            return session.query<Site>().where(db::eq(&Site::name, name)).first();
                        });
}

TrackingState derived_state(const GPSLocation& location, const GPSSettings& settings,
                            DateTime now) {
    // A received_at later than `now` counts as age 0, so clock differences cannot produce a
    // negative age.
    const double age = std::max(0.0, now.seconds_since(location.received_at));
    const std::string raw = trim(location.device_state);
    std::string state;
    // The first match wins, so the order is the rule. An off-duty user never shows as Lost, and
    // ages matter only while sharing with a fix. Lost is tested before Stale because an age above
    // the critical limit is normally above the stale one too. With limits 120 and 600, an age of
    // 120 is Live, 121 Stale, 600 still Stale and 601 Lost.
    if (location.officer_status == kOffDuty)
        state = kOffDuty;
    else if (!location.sharing_enabled)
        state = passed_through(raw, kNotSharing);
    else if (!has_fix(location))
        state = passed_through(raw, kWaiting);
    else if (age > settings.critical_after_seconds)
        state = kLost;
    else if (age > settings.stale_after_seconds)
        state = kStale;
    else
        state = kLive;
    return {std::move(state), age};
}

// Takes the location by value so that callers done with theirs can move it in. The context must
// already be copied into it, since the state depends on the copied officer status.
LocationView view_location(GPSLocation location, const LocationContext& context,
                           const GPSSettings& settings, DateTime now) {
    LocationView view{.tracking = derived_state(location, settings, now)};
    if (context.officer) view.post_assignment = context.officer->post_assignment;
    // The site's centre and radius are passed on even without a fix; only the distance and the
    // geofence test need both positions.
    if (const std::optional<Site>& site = context.site) {
        view.site_latitude = site->latitude;
        view.site_longitude = site->longitude;
        view.geofence_radius_m = site->geofence_radius_m;
        if (site->latitude && site->longitude && has_fix(location)) {
            view.distance_from_site_m = distance_m(*site->latitude, *site->longitude,
                                                   *location.latitude, *location.longitude);
            // With a radius of 150, a distance of 150.0 is inside and 150.1 is outside. The
            // tracking state plays no part, so a location that no longer shares can still be
            // outside by its last coordinates.
            view.outside_geofence = *view.distance_from_site_m > site->geofence_radius_m;
        }
    }
    // Moved last, because the state and the distance above still read from `location`.
    view.location = std::move(location);
    return view;
}

Json serialize_location(const LocationView& view) {
    const GPSLocation& location = view.location;
    Json out = Json::object();
    out["username"] = location.username;
    out["latitude"] = number_or_null(location.latitude);
    out["longitude"] = number_or_null(location.longitude);
    out["accuracy_meters"] = number_or_null(location.accuracy_meters);
    out["altitude_meters"] = number_or_null(location.altitude_meters);
    out["speed_mps"] = number_or_null(location.speed_mps);
    out["heading_degrees"] = number_or_null(location.heading_degrees);
    out["captured_at"] = time_or_null(location.captured_at);
    out["received_at"] = to_api_text(location.received_at);
    out["sharing_enabled"] = location.sharing_enabled;
    out["device_state"] = location.device_state;
    // The derived state, beside the raw device_state above; gps_summary reads this key and
    // outside_geofence back from the object.
    out["state"] = view.tracking.state;
    out["error_message"] = location.error_message;
    out["site"] = location.site;
    out["officer_status"] = location.officer_status;
    out["post_assignment"] = view.post_assignment;
    out["current_dispatch_id"] = location.current_dispatch_id;
    out["source"] = location.source;
    out["age_seconds"] = view.tracking.age_seconds;
    out["distance_from_site_m"] = number_or_null(view.distance_from_site_m);
    out["outside_geofence"] = view.outside_geofence;
    out["site_latitude"] = number_or_null(view.site_latitude);
    out["site_longitude"] = number_or_null(view.site_longitude);
    out["geofence_radius_m"] =
        view.geofence_radius_m ? Json(*view.geofence_radius_m) : Json(nullptr);
    return out;
}

Json serialize_location(const GPSLocation& location, const LocationContext& context,
                        const GPSSettings& settings, DateTime now) {
    return serialize_location(view_location(location, context, settings, now));
}

Json serialize_location(db::Session& session, GPSLocation& location, const GPSSettings& settings,
                        DateTime now) {
    const LocationContext context = context_for(session, location);
    return serialize_location(location, context, settings, now);
}

TrackedLocation ensure_location(db::Session& session, const std::string& username, DateTime now) {
    std::optional<TrackedLocation> read = locked_tracked_location(session, username);
    if (!read) {
        GPSLocation fresh;
        fresh.username = username;
        fresh.received_at = now;
        // The answer is ignored because either outcome leaves a row to read, and the second read
        // also takes the lock and brings the joined context.
        session.add_if_absent(fresh);  // or another session's, committed meanwhile
        read = locked_tracked_location(session, username);
    }
    // Kept as it was read, so the copied columns can be compared with it below. value() throws if
    // there is still no row.
    const GPSLocation stored = read.value().location;
    TrackedLocation tracked{stored, {}};
    GPSLocation& location = tracked.location;
    // The site was found by the name the copy gives, so the lookup only hands it over.
    tracked.context = copy_context(location, std::move(read->context.officer),
                                   [&](const std::string&) { return read->context.site; });
    // An unchanged copy costs no write. When something differs, just the three copied columns are
    // stored, leaving the position columns alone.
    if (location.site != stored.site || location.officer_status != stored.officer_status ||
        location.current_dispatch_id != stored.current_dispatch_id)
        session.update_columns(location, &GPSLocation::site, &GPSLocation::officer_status,
                               &GPSLocation::current_dispatch_id);
    return tracked;
}

bool append_history(db::Session& session, const GPSLocation& location) {
    // The test also protects the two dereferences below, as a history point holds plain
    // coordinates where the location holds optional ones.
    if (!has_fix(location)) return false;
    GPSHistory point;
    point.username = location.username;
    point.latitude = *location.latitude;
    point.longitude = *location.longitude;
    point.accuracy_meters = location.accuracy_meters;
    point.altitude_meters = location.altitude_meters;
    point.speed_mps = location.speed_mps;
    point.heading_degrees = location.heading_degrees;
    point.captured_at = location.captured_at;
    point.received_at = location.received_at;
    point.site = location.site;
    point.officer_status = location.officer_status;
    point.current_dispatch_id = location.current_dispatch_id;
    point.source = location.source;
    // The assigned id is not read back: a report adds a point on every fix.
    static const std::string sql = [] {
        // Auto-increment columns are left out so that the database assigns them.
        std::vector<std::size_t> columns;
        for (std::size_t i = 0; i < GPSHistory::table().columns().size(); ++i)
            if (!GPSHistory::table().columns()[i].autoincrement) columns.push_back(i);
        return db::insert_sql(GPSHistory::table().info(), columns, std::nullopt);
    }();
    db::SqlFragment insert{sql, {}};
    // Must skip the same columns in the same order as the loop that built the statement, since
    // values are matched to columns by position.
    for (std::size_t i = 0; i < GPSHistory::table().columns().size(); ++i)
        if (!GPSHistory::table().columns()[i].autoincrement)
            insert.params.push_back(GPSHistory::table().access(i).get(point));
    session.execute_on(GPSHistory::table().info(), insert);
    return true;
}

std::int64_t prune_history(db::Session& session, const GPSSettings& settings, DateTime now) {
    // With 30 days the cutoff lies 2,592,000 seconds before now. A point received exactly at the
    // cutoff stays, because the delete takes strictly earlier ones.
    const DateTime cutoff = now.plus_seconds(-settings.history_retention_days * kSecondsPerDay);
    return session.query<GPSHistory>().where(db::lt(&GPSHistory::received_at, cutoff)).remove_all();
}

std::vector<LocationView> location_views(db::Session& session, DateTime now) {
    const GPSSettings settings = get_settings(session);
    // Status rows and sites read once, not once per location: the inbox and the board
    // list every location on each call.
    std::map<std::string, OfficerStatus> officers;
    // The pair builds its key before its value, so the user name is copied before the move empties
    // the row.
    for (OfficerStatus& officer : session.query<OfficerStatus>().all())
        officers.emplace(officer.username, std::move(officer));
    std::map<std::string, Site> sites;
    // The order by id decides which site wins when a name occurs twice: emplace keeps the entry
    // already there, so the lowest id stays.
    for (Site& site : session.query<Site>().order_by(&Site::id).all())
        sites.emplace(site.name, std::move(site));  // the first of a name, as a lookup finds
    std::vector<LocationView> views;
    for (GPSLocation& location :
         session.query<GPSLocation>().order_by(&GPSLocation::username).all()) {
        // Both lookups answer from the maps. The copy refreshes the loaded value only and is not
        // written back.
        const LocationContext context =
            copy_context(location, found(officers, location.username),
                         [&](const std::string& name) { return found(sites, name); });
        views.push_back(view_location(std::move(location), context, settings, now));
    }
    return views;
}

Json list_locations(db::Session& session, DateTime now) {
    Json locations = Json::array();
    for (const LocationView& view : location_views(session, now))
        locations.push_back(serialize_location(view));
    return locations;
}

// Expects objects made by serialize_location; at() throws when a key is absent. For one Live
// inside, one Live outside, one Lost outside and one Waiting, the result is total 4, live 2, lost
// 1, not_sharing 1, outside_geofence 2 and attention 3.
Json gps_summary(const Json& locations) {
    std::int64_t live = 0, stale = 0, lost = 0, not_sharing = 0, outside = 0, attention = 0;
    for (const Json& location : locations) {
        const std::string& state = location.at("state").get_ref<const std::string&>();
        const bool is_outside = location.at("outside_geofence").get<bool>();
        // The not_sharing counter covers every state without a usable position, so a user who
        // shares but is still Waiting counts here as well.
        const bool without_fix = state == kWaiting || state == kUnavailable ||
                                 state == kNotSharing || state == kPermissionDenied;
        live += state == kLive;
        stale += state == kStale;
        lost += state == kLost;
        not_sharing += without_fix;
        outside += is_outside;
        // Joined with "or", so a location that is both Stale and outside adds one to attention,
        // not two.
        attention += state == kLost || state == kStale || without_fix || is_outside;
    }
    Json summary = Json::object();
    summary["total"] = static_cast<std::int64_t>(locations.size());
    summary["live"] = live;
    summary["stale"] = stale;
    summary["lost"] = lost;
    summary["not_sharing"] = not_sharing;
    summary["outside_geofence"] = outside;
    summary["attention"] = attention;
    return summary;
}

}  // namespace teskar::api::gps
