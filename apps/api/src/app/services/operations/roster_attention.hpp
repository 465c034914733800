#pragma once

#include <vector>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/models/roster.hpp"
#include "app/models/settings_tables.hpp"
#include "app/models/user.hpp"
#include "app/services/roster/coverage.hpp"

// The roster's part of the inbox and the dashboard from one read of each source: the
// shifts of the alert window serve both the inbox's items and the alert counters of
// roster::alert_summary, and the posts' vacancies both the counters and the vacant-post
// items (the full coverage snapshot was read twice for them).
namespace teskar::api::operations {

struct RosterAttention {
    RosterSettings settings{};
    DateTime horizon{};  // now plus upcoming_confirmation_hours
    // Shifts ending no earlier than 4 hours before now and starting no later than the
    // horizon (staff: their own), earliest start first; only shift_id, start_at,
    // end_at, username, site, post_name and status are read.
    std::vector<Shift> shifts{};
    // Outside staff: every active post as coverage_snapshot orders them, with only
    // post_id, site, post_name, critical_post, minimum_staff, checked_in_now and
    // vacant_positions filled in.
    std::vector<roster::CoverageRow> posts{};
    int alert_total = 0;  // roster::alert_summary's total for the caller
};

RosterAttention roster_attention(db::Session& session, const User& caller, DateTime now);

}  // namespace teskar::api::operations
