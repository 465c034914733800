/*
 * Copies a location's current row into a new history point and deletes the points that have
 * outlived the retention. Both functions work in the caller's transaction and leave the commit to
 * it. The insert's SQL text is built once from the table's columns, so a later call only binds
 * values.
 */
#include "app/services/gps/location_history.hpp"

#include <optional>
#include <string>
#include <vector>

#include "app/db/query.hpp"
#include "app/services/gps/tracking_state.hpp"

namespace teskar::api::gps {
namespace {

constexpr double kSecondsPerDay = 86'400.0;

}  // namespace

bool append_history(db::Session& session, const GPSLocation& location) {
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
        std::vector<std::size_t> columns;
        for (std::size_t i = 0; i < GPSHistory::table().columns().size(); ++i)
            if (!GPSHistory::table().columns()[i].autoincrement) columns.push_back(i);
        return db::insert_sql(GPSHistory::table().info(), columns, std::nullopt);
    }();
    // Parameters are matched by position, so this loop has to keep the column order and the
    // autoincrement filter of the SQL text above; a difference would bind values to the wrong
    // columns.
    db::SqlFragment insert{sql, {}};
    for (std::size_t i = 0; i < GPSHistory::table().columns().size(); ++i)
        if (!GPSHistory::table().columns()[i].autoincrement)
            insert.params.push_back(GPSHistory::table().access(i).get(point));
    session.execute_on(GPSHistory::table().info(), insert);
    return true;
}

std::int64_t prune_history(db::Session& session, const GPSSettings& settings, DateTime now) {
    // With 30 retention days the cutoff lies 30 * 86,400 = 2,592,000 seconds before `now`. The
    // comparison below is strict, so a point received exactly at the cutoff stays.
    const DateTime cutoff = now.plus_seconds(-settings.history_retention_days * kSecondsPerDay);
    return session.query<GPSHistory>().where(db::lt(&GPSHistory::received_at, cutoff)).remove_all();
}

}  // namespace teskar::api::gps
