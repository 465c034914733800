/*
 * Computes the dashboard counters and turns them into JSON. Six of them come from one SQL
 * statement whose cells are read back by position, so the list of counts and the indexes that read
 * it have to match. The live GPS count and the roster alert total come from their own services
 * afterwards, for the same `now`.
 */
#include "app/services/dashboard/dashboard_summary.hpp"

#include <string>
#include <vector>

#include "app/db/query.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/report.hpp"
#include "app/models/roster.hpp"
#include "app/schemas/gps_words.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/gps/location_list.hpp"
#include "app/services/gps/location_view.hpp"
#include "app/services/operations/roster_attention.hpp"
#include "app/services/roster/roster_vocabulary.hpp"

namespace teskar::api::dashboard {
namespace {

template <class Array>
std::vector<std::string> words(const Array& values) {
    return {values.begin(), values.end()};
}

// An empty list adds no condition, which is how `reports_total` counts closed reports too.
template <class Row>
db::SqlFragment count_of(const std::vector<db::Condition<Row>>& conditions) {
    db::SelectParts parts;
    for (const db::Condition<Row>& condition : conditions)
        parts.conditions.push_back(condition.fragment);
    return db::count_rows_sql(Row::table().info(), parts);
}

// The counts as one statement of subqueries: one round trip instead of one per count.
std::vector<std::int64_t> counts_of(db::Session& session,
                                    const std::vector<db::SqlFragment>& counts) {
    db::SqlFragment statement{"SELECT ", {}};
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Two counts give "SELECT (a), (b)". Parameters are appended in the order of the
        // subqueries, so they line up with the text.
        statement.text += (i ? ", (" : "(") + counts[i].text + ")";
        statement.params.insert(statement.params.end(), counts[i].params.begin(),
                                counts[i].params.end());
    }
    const db::ResultSet result = session.select(statement);
    std::vector<std::int64_t> values;
    // A SELECT of scalar subqueries without FROM yields exactly one row, so row 0 holds one cell
    // per count, in the order of `counts`.
    for (const db::Value& cell : result.rows.at(0))
        values.push_back(db::read_integer(cell, "count"));
    return values;
}

std::int64_t live_locations(db::Session& session, DateTime now) {
    std::int64_t live = 0;
    // The tracking state is read from views built for `now`, not from a column compared in SQL.
    // The comparison adds 1 for a live view and 0 for another.
    for (const gps::LocationView& view : gps::location_views(session, now))
        live += view.tracking.state == gps::kLive;
    return live;
}

}  // namespace

DashboardCounters dashboard_summary(db::Session& session, const User& caller, DateTime now) {
    const std::vector<std::int64_t> counts = counts_of(
        session,
        {count_of<Report>({}), count_of<Report>({db::ne(&Report::status, std::string("Closed"))}),
         count_of<DispatchOrder>(
             {db::in(&DispatchOrder::status, words(dispatch::kActiveStatuses))}),
         count_of<DispatchOrder>(
             {db::in(&DispatchOrder::escalation_level, words(dispatch::kEscalatedLevels))}),
         count_of<OfficerStatus>({db::ne(&OfficerStatus::status, std::string(gps::kOffDuty))}),
         count_of<Shift>({db::le(&Shift::start_at, now), db::ge(&Shift::end_at, now),
                          db::in(&Shift::status, words(roster::kActiveShiftStatuses))})});
    // `gps_live` takes no cell, so `shifts_active` is cell 5 although it is the seventh field. A
    // count inserted in the middle of the list above moves the indexes after it.
    return {.reports_total = counts.at(0),
            .reports_active = counts.at(1),
            .dispatch_active = counts.at(2),
            .dispatch_escalated = counts.at(3),
            .officers_on_duty = counts.at(4),
            .gps_live = live_locations(session, now),
            .shifts_active = counts.at(5),
            .roster_exceptions = operations::roster_attention(session, caller, now).alert_total};
}

Json dashboard_json(const DashboardCounters& counters) {
    return Json{{"reports_total", counters.reports_total},
                {"reports_active", counters.reports_active},
                {"dispatch_active", counters.dispatch_active},
                {"dispatch_escalated", counters.dispatch_escalated},
                {"officers_on_duty", counters.officers_on_duty},
                {"gps_live", counters.gps_live},
                {"shifts_active", counters.shifts_active},
                {"roster_exceptions", counters.roster_exceptions}};
}

}  // namespace teskar::api::dashboard
