/*
 * Tallies shifts for the roster alerts and for the day summary. Both counts load the shifts
 * meeting a time window, narrowed to the user's own for staff, and combine the stored status words
 * with the lateness that roster_state derives from the stored grace. Vacancies come from the
 * coverage snapshot instead of the loaded shifts. The JSON functions just turn finished counts
 * into maps.
 */
#include "app/services/roster/roster_counters.hpp"

#include "app/db/query.hpp"
#include "app/models/roster.hpp"
#include "app/security/roles.hpp"
#include "app/services/roster/coverage.hpp"
#include "app/services/roster/roster_vocabulary.hpp"
#include "app/services/roster/shift_checks.hpp"
#include "app/services/roster/shift_copy.hpp"
#include "app/services/roster/shift_state.hpp"

namespace teskar::api::roster {
namespace {

constexpr double kSecondsPerHour = 3600.0;
constexpr double kRecentEndHours = 4.0;

bool is_staff(const User& user) { return user.role == roles::kStaff; }

// Shifts ending at or after `from` and starting at or before `to`; staff see their own.
std::vector<Shift> shifts_meeting(db::Session& session, const User& acting_user, DateTime from,
                                  DateTime to, const std::string& site = "") {
    // Overlap test with both ends included: for a window of 08:00 to 12:00, a shift from 06:00 to
    // 08:00 counts and one starting at 12:01 does not.
    auto query = session.query<Shift>()
                     .where(db::ge(&Shift::end_at, from))
                     .where(db::le(&Shift::start_at, to));
    if (is_staff(acting_user)) query.where(db::eq(&Shift::username, acting_user.username));
    if (!site.empty()) query.where(db::eq(&Shift::site, site));
    return query.all();
}

std::chrono::year_month_day utc_date(DateTime moment) {
    // Flooring, unlike truncation, keeps moments before 1970 on their own day: one microsecond
    // before the epoch gives 1969-12-31.
    return std::chrono::year_month_day{
        std::chrono::floor<std::chrono::days>(std::chrono::sys_time<std::chrono::microseconds>(
            std::chrono::microseconds(moment.micros)))};
}

}  // namespace

AlertCounters alert_summary(db::Session& session, const User& acting_user, DateTime moment) {
    const RosterSettings settings = get_settings(session, moment);
    // With 12 confirmation hours, a moment of 08:00 puts the horizon at 20:00, and the shifts
    // loaded below end at 04:00 or later.
    const DateTime horizon =
        moment.plus_seconds(settings.upcoming_confirmation_hours * kSecondsPerHour);
    AlertCounters counters;
    for (const Shift& shift :
         shifts_meeting(session, acting_user,
                        moment.plus_seconds(-kRecentEndHours * kSecondsPerHour), horizon)) {
        if (roster_state(shift, moment, settings.late_grace_minutes).is_late) ++counters.late;
        // The start is tested again because the window also holds shifts that have already begun;
        // a Scheduled shift under way is not counted as unconfirmed.
        if (shift.status == kScheduled && moment <= shift.start_at && shift.start_at <= horizon)
            ++counters.unconfirmed;
        if (shift.status == kCallOff) ++counters.call_offs;
        if (shift.status == kNoShow) ++counters.no_shows;
    }
    // Staff skip the snapshot, so their vacancies stay 0 and add nothing to the total.
    if (!is_staff(acting_user))
        for (const CoverageRow& row : coverage_snapshot(session, moment))
            counters.vacancies += row.vacant_positions;
    counters.total = counters.vacancies + counters.late + counters.call_offs + counters.no_shows;
    // With 1 late, 1 call-off and 3 unconfirmed shifts and no other counts, staff get a total of 5
    // and other roles get 2.
    if (is_staff(acting_user)) counters.total += counters.unconfirmed;
    return counters;
}

Json alert_json(const AlertCounters& counters) {
    return Json{{"vacancies", counters.vacancies},     {"late", counters.late},
                {"call_offs", counters.call_offs},     {"no_shows", counters.no_shows},
                {"unconfirmed", counters.unconfirmed}, {"total", counters.total}};
}

DaySummary day_summary(db::Session& session, const User& acting_user, const DayRange& range,
                       DateTime now) {
    // An end sent without a start still counts from today's UTC midnight; a start sent alone
    // covers the 24 hours after it.
    const DateTime start = range.start.value_or(day_bounds(utc_date(now)).start);
    const DateTime end = range.end.value_or(start.plus_seconds(24 * kSecondsPerHour));
    // The grace and the lateness below belong to `now`, not to the requested range, so a past day
    // shows what is late at the time of asking.
    const int grace = get_settings(session, now).late_grace_minutes;
    DaySummary summary;
    for (const Shift& shift : shifts_meeting(session, acting_user, start, end, range.site)) {
        ++summary.assignments;
        // Late is counted on top of the status, so the counters below need not add up to
        // `assignments`.
        const std::string& status = shift.status;
        if (status == kScheduled) ++summary.scheduled;
        if (status == kConfirmed) ++summary.confirmed;
        if (status == kCheckedIn) ++summary.checked_in;
        if (status == kCompleted) ++summary.completed;
        if (status == kCallOff) ++summary.call_offs;
        if (status == kNoShow) ++summary.no_shows;
        if (status == kCancelled) ++summary.cancelled;
        if (roster_state(shift, now, grace).is_late) ++summary.late;
    }
    return summary;
}

Json day_summary_json(const DaySummary& summary) {
    return Json{{"assignments", summary.assignments},
                {"scheduled", summary.scheduled},
                {"confirmed", summary.confirmed},
                {"checked_in", summary.checked_in},
                {"completed", summary.completed},
                {"call_offs", summary.call_offs},
                {"no_shows", summary.no_shows},
                {"cancelled", summary.cancelled},
                {"late", summary.late}};
}

}  // namespace teskar::api::roster
