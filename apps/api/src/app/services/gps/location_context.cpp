/*
 * Brings a user's location together with the status row and site that belong to it. context_for
 * does this by separate lookups for a location already loaded, while ensure_location uses one
 * joined statement that also locks the row on PostgreSQL and creates the row when needed. Both
 * hand the result to copy_context, so the copied columns follow one rule. The joined row comes
 * back as a flat list of cells that is cut up in the order the tables were selected.
 */
#include "app/services/gps/location_context.hpp"

#include <string_view>
#include <variant>
#include <vector>

#include "app/db/column_type.hpp"
#include "app/db/query.hpp"

namespace teskar::api::gps {
namespace {

// The selected columns of Row's table under `alias`, in declaration order.
template <class Row>
std::string columns_of(std::string_view alias, db::Dialect dialect) {
    // cells_of counts on this order and number of columns, so a column skipped here would shift
    // every later cell.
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
    // The site is joined by the name the location will have after the copy, not the one it has
    // now: the status row's site if there is a status row, else its own. One read is therefore
    // enough even when the officer has just changed site.
    std::string sql = "SELECT " + columns_of<GPSLocation>("l", dialect) + ", " +
                      columns_of<OfficerStatus>("o", dialect) + ", " +
                      columns_of<Site>("s", dialect) + " FROM " + table(GPSLocation::table()) +
                      " l LEFT JOIN " + table(OfficerStatus::table()) +
                      " o ON o.\"username\" = l.\"username\" LEFT JOIN " + table(Site::table()) +
                      " s ON s.\"name\" = CASE WHEN o.\"username\" IS NULL THEN l.\"site\" "
                      "ELSE o.\"site\" END AND s.\"name\" <> '' WHERE l.\"username\" = :p1";
    // The lock is limited to l, as PostgreSQL does not allow it on the outer-joined tables.
    if (dialect == db::Dialect::Postgresql) sql += " FOR UPDATE OF l";
    return sql;
}

// `next` is shared by the successive calls: it starts at 0 and ends each call at the first cell of
// the following table.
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
    // Taken even if the row turns out to be absent, since the cells of an unmatched join are
    // present as nulls and must be stepped over.
    std::vector<db::Value> own = cells_of<Row>(cells, next);
    if (std::holds_alternative<std::monostate>(own.at(key))) return std::nullopt;
    return db::Session::row_from_cells<Row>(own);
}

std::optional<TrackedLocation> locked_tracked_location(db::Session& session,
                                                       const std::string& username) {
    // Built once and then reused, so repeated calls send the same text.
    static const std::string sqlite_sql = tracked_location_sql(db::Dialect::Sqlite);
    static const std::string postgres_sql = tracked_location_sql(db::Dialect::Postgresql);
    const db::ResultSet result = session.select(
        session.dialect() == db::Dialect::Sqlite ? sqlite_sql : postgres_sql, {username});
    if (result.rows.empty()) return std::nullopt;
    const std::vector<db::Value>& cells = result.rows.front();
    std::size_t next = 0;
    TrackedLocation tracked{
        db::Session::row_from_cells<GPSLocation>(cells_of<GPSLocation>(cells, next)), {}};
    tracked.context.officer = joined_row<OfficerStatus>(cells, next);
    tracked.context.site = joined_row<Site>(cells, next);
    return tracked;
}

}  // namespace

// Changes `location` in memory; a caller that wants the copy stored has to write it.
LocationContext context_for(db::Session& session, GPSLocation& location) {
    return copy_context(location, session.get<OfficerStatus>(location.username),
                        [&](const std::string& name) {
                            return session.query<Site>().where(db::eq(&Site::name, name)).first();
                        });
}

TrackedLocation ensure_location(db::Session& session, const std::string& username, DateTime now) {
    // The lock is taken by this first read, so on PostgreSQL the comparison and update below work
    // on a row no other transaction can change in between.
    std::optional<TrackedLocation> read = locked_tracked_location(session, username);
    if (!read) {
        GPSLocation fresh;
        fresh.username = username;
        fresh.received_at = now;
        session.add_if_absent(fresh);  // or another session's, committed meanwhile
        // Read again instead of using `fresh`, because the row may be another session's, and the
        // status row and site are needed too.
        read = locked_tracked_location(session, username);
    }
    // An untouched copy to compare with, since copy_context overwrites fields of tracked.location.
    const GPSLocation stored = read.value().location;
    TrackedLocation tracked{stored, {}};
    GPSLocation& location = tracked.location;
    // The site was found by the name the copy gives, so the lookup only hands it over.
    tracked.context = copy_context(location, std::move(read->context.officer),
                                   [&](const std::string&) { return read->context.site; });
    // Repeated calls with an unchanged status row write nothing. Otherwise the three copied
    // columns are updated together and the rest of the row is left as it is.
    if (location.site != stored.site || location.officer_status != stored.officer_status ||
        location.current_dispatch_id != stored.current_dispatch_id)
        session.update_columns(location, &GPSLocation::site, &GPSLocation::officer_status,
                               &GPSLocation::current_dispatch_id);
    return tracked;
}

}  // namespace teskar::api::gps
