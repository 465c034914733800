/*
 * Works out what a shift shows at a given moment (late, on duty, which actions it admits) and
 * reads filtered lists of shifts. Both payload forms and list_shifts go through roster_state, so a
 * shift gives the same answers on each path for the same moment and grace. find_shifts and
 * list_shifts share one query builder, which also narrows staff to their own rows. The database
 * filters and orders; the state is computed afterwards in memory.
 */
#include "app/services/roster/shift_state.hpp"

#include <algorithm>
#include <cmath>

#include "app/db/condition.hpp"
#include "app/db/row_json.hpp"
#include "app/errors.hpp"
#include "app/services/roster/roster_messages.hpp"
#include "app/services/roster/shift_checks.hpp"

namespace teskar::api::roster {
namespace {

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& words, std::string_view word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

}  // namespace

RosterState roster_state(const Shift& shift, DateTime moment, int grace_minutes) {
    const std::string& status = shift.status;
    const bool waiting = status == kScheduled || status == kConfirmed;
    RosterState state;
    state.is_active_now =
        shift.start_at <= moment && moment <= shift.end_at && one_of(kActiveShiftStatuses, status);
    // With a start of 08:00 and a grace of 10 minutes, 08:10:00 is not yet late and 08:10:01 is.
    // The end is excluded, so from then on the shift shows its stored status again.
    state.is_late = waiting && moment > shift.start_at.plus_seconds(grace_minutes * 60.0) &&
                    moment < shift.end_at;
    if (state.is_late)
        state.roster_state = kLateState;
    else if (status == kCheckedIn && state.is_active_now)
        state.roster_state = kOnDutyState;
    else
        state.roster_state = status;
    // llrint follows the current rounding mode, by default halves to even: 90 and 150 seconds
    // before the start both give 2, and 90 seconds after it gives -2.
    state.minutes_to_start = std::llrint(shift.start_at.seconds_since(moment) / 60.0);
    state.can_confirm = status == kScheduled;
    state.can_check_in = waiting;
    state.can_check_out = status == kCheckedIn;
    state.can_call_off = waiting;
    return state;
}

Json shift_payload(const Shift& shift, DateTime now, int grace_minutes) {
    const RosterState state = roster_state(shift, now, grace_minutes);
    Json payload = db::row_to_json(shift);
    payload["roster_state"] = state.roster_state;
    payload["is_late"] = state.is_late;
    payload["is_active_now"] = state.is_active_now;
    payload["minutes_to_start"] = state.minutes_to_start;
    payload["can_confirm"] = state.can_confirm;
    payload["can_check_in"] = state.can_check_in;
    payload["can_check_out"] = state.can_check_out;
    payload["can_call_off"] = state.can_call_off;
    return payload;
}

Json shift_payload(db::Session& session, const Shift& shift, DateTime now) {
    return shift_payload(shift, now, get_settings(session, now).late_grace_minutes);
}

namespace {

db::Query<Shift> shift_query(db::Session& session, const User& acting_user,
                             const ShiftFilter& filter) {
    // Checked before the query is built, so a mistyped status is an error and not an empty list.
    if (!filter.status.empty() && !one_of(kAllShiftStatuses, filter.status))
        throw invalid(message::unsupported_status(filter.status));
    auto query = session.query<Shift>();
    if (acting_user.role == roles::kStaff)
        query.where(db::eq(&Shift::username, acting_user.username));
    else if (!filter.username.empty())
        query.where(db::eq(&Shift::username, filter.username));
    if (!filter.site.empty()) query.where(db::eq(&Shift::site, filter.site));
    if (!filter.status.empty()) query.where(db::eq(&Shift::status, filter.status));
    // The two bounds keep shifts that overlap the window, not just those inside it: 08:00 to 12:00
    // keeps a shift from 06:00 to 08:00.
    if (filter.start) query.where(db::ge(&Shift::end_at, *filter.start));
    if (filter.end) query.where(db::le(&Shift::start_at, *filter.end));
    query.order_by(&Shift::start_at)
        .order_by(&Shift::site)
        .order_by(&Shift::post_name)
        .order_by(&Shift::username)
        .order_by(&Shift::shift_id);
    return query;
}

}  // namespace

std::vector<Shift> find_shifts(db::Session& session, const User& acting_user,
                               const ShiftFilter& filter) {
    return shift_query(session, acting_user, filter).all();
}

ShiftList list_shifts(db::Session& session, const User& acting_user, const ShiftFilter& filter,
                      DateTime now) {
    ShiftList list{shift_query(session, acting_user, filter).rows(), {}};
    const int grace = get_settings(session, now).late_grace_minutes;
    list.states.reserve(list.rows.size());
    // One moment and one grace serve the whole list, and states[i] belongs to row i.
    for (std::size_t i = 0; i < list.rows.size(); ++i)
        list.states.push_back(roster_state(list.rows.row(i), now, grace));
    return list;
}

}  // namespace teskar::api::roster
