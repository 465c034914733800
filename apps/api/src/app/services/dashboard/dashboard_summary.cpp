#include "app/services/dashboard/dashboard_summary.hpp"

#include <string>
#include <vector>

#include "app/db/query.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/officer_status.hpp"
#include "app/models/report.hpp"
#include "app/models/roster.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/gps/gps_service.hpp"
#include "app/services/roster/roster_service.hpp"

namespace teskar::api::dashboard {
namespace {

template <class Array>
std::vector<std::string> words(const Array& values) {
    return {values.begin(), values.end()};
}

std::int64_t live_locations(db::Session& session, DateTime now) {
    std::int64_t live = 0;
    for (const Json& location : gps::list_locations(session, now))
        if (location.at("state").get_ref<const std::string&>() == gps::kLive) ++live;
    return live;
}

}  // namespace

DashboardCounters dashboard_summary(db::Session& session, const User& caller, DateTime now) {
    DashboardCounters counters;
    counters.reports_total = session.query<Report>().count();
    counters.reports_active =
        session.query<Report>().where(db::ne(&Report::status, std::string("Closed"))).count();
    counters.dispatch_active =
        session.query<DispatchOrder>()
            .where(db::in(&DispatchOrder::status, words(dispatch::kActiveStatuses)))
            .count();
    counters.dispatch_escalated =
        session.query<DispatchOrder>()
            .where(db::in(&DispatchOrder::escalation_level, words(dispatch::kEscalatedLevels)))
            .count();
    counters.officers_on_duty =
        session.query<OfficerStatus>()
            .where(db::ne(&OfficerStatus::status, std::string(gps::kOffDuty)))
            .count();
    counters.gps_live = live_locations(session, now);
    counters.shifts_active = session.query<Shift>()
                                 .where(db::le(&Shift::start_at, now))
                                 .where(db::ge(&Shift::end_at, now))
                                 .where(db::in(&Shift::status, words(roster::kActiveShiftStatuses)))
                                 .count();
    counters.roster_exceptions = roster::alert_summary(session, caller, now).total;
    return counters;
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
