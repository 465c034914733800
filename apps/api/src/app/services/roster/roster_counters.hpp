#pragma once

#include <optional>
#include <string>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/models/user.hpp"

namespace teskar::api::roster {

// The roster exceptions a user is shown (roster page, dashboard, inbox).
struct AlertCounters {
    int vacancies = 0;    // vacant positions of all posts; 0 for staff
    int late = 0;         // late shifts
    int call_offs = 0;    // Call-Off shifts
    int no_shows = 0;     // No Show shifts
    int unconfirmed = 0;  // Scheduled shifts starting from the moment to the horizon
    int total = 0;        // the four above, plus unconfirmed for staff only
};

// The counters at `moment` over the shifts ending no earlier than 4 hours before it and
// starting no later than `upcoming_confirmation_hours` after it (staff: only their own),
// with the stored grace; vacancies from coverage_snapshot of every site.
AlertCounters alert_summary(db::Session& session, const User& acting_user, DateTime moment);

// The map behind RosterAlertSummary.
Json alert_json(const AlertCounters& counters);

// The shifts a day summary counts; absent bounds: today's UTC date.
struct DayRange {
    std::optional<DateTime> start{};  // default: midnight of today
    std::optional<DateTime> end{};    // default: start + 1 day
    std::string site{};               // exact; empty: every site
};

// The roster page's counters over the shifts meeting the range (both ends included).
struct DaySummary {
    int assignments = 0;
    int scheduled = 0;
    int confirmed = 0;
    int checked_in = 0;
    int completed = 0;
    int call_offs = 0;
    int no_shows = 0;
    int cancelled = 0;
    int late = 0;  // late at `now`, whatever range is asked for
};

// The summary at `now` for the user (staff: only their own shifts).
DaySummary day_summary(db::Session& session, const User& acting_user, const DayRange& range,
                       DateTime now);

// The map behind RosterSummary.
Json day_summary_json(const DaySummary& summary);

}  // namespace teskar::api::roster
