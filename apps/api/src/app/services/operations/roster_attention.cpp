/*
 * Gathers the shifts and post vacancies that need attention and adds them up to one alert number
 * for the caller. The settings come first because they give the horizon, which bounds the shift
 * query; the total comes last because it is computed from the filled result without another query.
 * Staff get their own shifts and no posts, other roles get both.
 */
#include "app/services/operations/roster_attention.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "app/security/roles.hpp"
#include "app/services/operations/picked_rows.hpp"
#include "app/services/roster/duty_window.hpp"
#include "app/services/roster/roster_vocabulary.hpp"
#include "app/services/roster/shift_checks.hpp"
#include "app/services/roster/shift_state.hpp"

namespace teskar::api::operations {
namespace {

constexpr double kSecondsPerHour = 3600.0;
// Shifts that ended this long ago still show their exceptions.
constexpr double kRecentEndHours = 4.0;

// Selects by overlap with the window, not by start. At 12:00 a shift that ended at 08:00 is still
// returned and one that ended at 07:59 is not, however early either began.
std::vector<Shift> window_shifts(db::Session& session, const User& caller, DateTime now,
                                 DateTime horizon) {
    // Members not listed here keep their defaults, so a column that roster_state or alert_total
    // comes to need has to be added to this list.
    PickedRows<Shift> query(&Shift::shift_id, &Shift::start_at, &Shift::end_at, &Shift::username,
                            &Shift::site, &Shift::post_name, &Shift::status);
    query.where(db::ge(&Shift::end_at, now.plus_seconds(-kRecentEndHours * kSecondsPerHour)))
        .where(db::le(&Shift::start_at, horizon));
    if (caller.role == roles::kStaff) query.where(db::eq(&Shift::username, caller.username));
    // The id settles the order of shifts that start at the same moment.
    return query.order_by(&Shift::start_at).order_by(&Shift::shift_id).all(session);
}

// Checked In shifts running at `now` by the post they name. Only they fill positions:
// the other running shifts coverage counts do not change a vacancy.
std::map<std::string, int> checked_in_by_post(db::Session& session, DateTime now) {
    // Just the post id is read; the status and time conditions are evaluated by the database. Both
    // time bounds are inclusive, and a post without such a shift has no entry in the map.
    std::map<std::string, int> counts;
    for (const Shift& shift : PickedRows<Shift>(&Shift::post_id)
                                  .where(db::ne(&Shift::post_id, std::string()))
                                  .where(db::eq(&Shift::status, roster::kCheckedIn))
                                  .where(db::le(&Shift::start_at, now))
                                  .where(db::ge(&Shift::end_at, now))
                                  .all(session))
        ++counts[shift.post_id];
    return counts;
}

std::vector<roster::CoverageRow> post_vacancies(db::Session& session, DateTime now) {
    // Counted once for all posts, which spares a query per post in the loop below.
    const std::map<std::string, int> checked_in = checked_in_by_post(session, now);
    std::vector<roster::CoverageRow> rows;
    for (const Post& post :
         PickedRows<Post>(&Post::post_id, &Post::site, &Post::post_name, &Post::minimum_staff,
                          &Post::critical_post, &Post::default_start, &Post::default_end)
             .where(db::eq(&Post::active, true))
             .order_by(&Post::site)
             .order_by(&Post::post_name)
             .order_by(&Post::post_id)
             .all(session)) {
        roster::CoverageRow& row = rows.emplace_back(roster::CoverageRow{
            .post_id = post.post_id,
            .site = post.site,
            .post_name = post.post_name,
            .critical_post = post.critical_post,
            .minimum_staff = post.minimum_staff,
        });
        // No entry means nobody is checked in, and the count keeps its default.
        if (const auto found = checked_in.find(post.post_id); found != checked_in.end())
            row.checked_in_now = found->second;
        // Outside its active window a post keeps the default vacancy. Inside it, a minimum of 3
        // with 1 checked in gives 2, and with 4 checked in the difference of -1 is raised to 0, so
        // a surplus cannot lower the total of other posts.
        if (roster::active_window(post, now).active_now)
            row.vacant_positions = std::max(0, post.minimum_staff - row.checked_in_now);
    }
    return rows;
}

// roster::alert_summary's total over the same shifts and posts.
int alert_total(const RosterAttention& roster, const User& caller, DateTime now) {
    const bool staff = caller.role == roles::kStaff;
    int total = 0;
    // Each true condition adds 1, and the conditions are independent: a shift that is late and
    // also meets another one counts twice.
    for (const Shift& shift : roster.shifts) {
        total += roster::roster_state(shift, now, roster.settings.late_grace_minutes).is_late;
        total += shift.status == roster::kCallOff || shift.status == roster::kNoShow;
        // Staff are also alerted to their own shifts still in the scheduled status, from one
        // starting exactly now up to one starting exactly at the horizon.
        total += staff && shift.status == roster::kScheduled && now <= shift.start_at &&
                 shift.start_at <= roster.horizon;
    }
    // For staff the list is empty and adds nothing.
    for (const roster::CoverageRow& post : roster.posts) total += post.vacant_positions;
    return total;
}

}  // namespace

RosterAttention roster_attention(db::Session& session, const User& caller, DateTime now) {
    RosterAttention roster{.settings = roster::get_settings(session, now)};
    roster.horizon =
        now.plus_seconds(roster.settings.upcoming_confirmation_hours * kSecondsPerHour);
    roster.shifts = window_shifts(session, caller, now, roster.horizon);
    if (caller.role != roles::kStaff) roster.posts = post_vacancies(session, now);
    roster.alert_total = alert_total(roster, caller, now);
    return roster;
}

}  // namespace teskar::api::operations
