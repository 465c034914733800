#pragma once

#include <vector>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/models/user.hpp"
#include "app/services/operations/inbox_items.hpp"

// The operations inbox: one role-scoped queue of what needs somebody's action now,
// computed on each request and never stored.
namespace teskar::api::operations {

struct InboxCounts {
    int total = 0;               // items
    int new_dispatch = 0;        // orders in New
    int active_dispatch = 0;     // active orders in scope
    int escalated_dispatch = 0;  // those at Watch, Overdue or Critical
    int active_follow_up = 0;    // follow-up reports, overdue ones included
    int overdue_reports = 0;
    int roster_alerts = 0;  // the caller's roster alert total
    int gps_alerts = 0;     // 0 outside the command roles
};

struct Inbox {
    InboxCounts counts{};
    std::vector<InboxItem> items{};  // by severity, then newest first, timeless last
    DateTime generated_at{};
};

// The inbox of `caller` at `now`. Staff see their own orders, reports (submitted or
// assigned) and shifts; outside the command roles only one's own emergencies and no
// vacant-post or GPS items. Reads only; the escalation refresh is the caller's.
Inbox build_inbox(db::Session& session, const User& caller, DateTime now);

}  // namespace teskar::api::operations
