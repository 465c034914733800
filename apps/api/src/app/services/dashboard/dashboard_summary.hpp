#pragma once

#include <cstdint>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/models/user.hpp"

// The dashboard's eight counters of the whole operation.
namespace teskar::api::dashboard {

struct DashboardCounters {
    std::int64_t reports_total = 0;
    std::int64_t reports_active = 0;      // every status but Closed
    std::int64_t dispatch_active = 0;     // New, Acknowledged, En Route, On Scene
    std::int64_t dispatch_escalated = 0;  // stored level Watch, Overdue or Critical, any status
    std::int64_t officers_on_duty = 0;    // status rows other than Off Duty
    std::int64_t gps_live = 0;            // locations whose tracking state is Live
    std::int64_t shifts_active = 0;       // Scheduled, Confirmed or Checked In, running at `now`
    std::int64_t roster_exceptions = 0;   // the caller's roster alert total
};

// The counters at `now` over stored rows: system-wide, except `roster_exceptions`,
// which follows the caller's roster scope. Writes nothing; the escalation refresh is
// the caller's.
DashboardCounters dashboard_summary(db::Session& session, const User& caller, DateTime now);

// The map behind DashboardSummary, in its order.
Json dashboard_json(const DashboardCounters& counters);

}  // namespace teskar::api::dashboard
