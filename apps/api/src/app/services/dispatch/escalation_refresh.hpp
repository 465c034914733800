#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/services/audit.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"

namespace teskar::api::dispatch {

// Stores the escalation level of every active order as computed at `now` and answers
// how many orders changed (level or reason). A changed order gets its level, reason
// and `escalated_at` (set on entering Overdue/Critical or a new stage, kept from
// Overdue to Critical, cleared at Watch/None), loses its escalation acknowledgement
// and one "Dispatch escalation changed" audit row under `actor`. Finished orders keep
// their stored level. A pass that changes nothing writes nothing; one that does is
// serialised with other sessions' passes (PostgreSQL: settings row 1 FOR UPDATE), so a
// change is stored and audited once. The caller commits.
int refresh_dispatch_escalations(db::Session& session, DateTime now,
                                 std::string_view actor = kSystemTimerActor);

// What a pass did: the orders it changed, and the first moment after `now` at which an
// active order's level moves on by time alone (none when no order's will).
struct RefreshPass {
    int changed = 0;
    std::optional<DateTime> next_change;
};
// refresh_dispatch_escalations, with the moment its result stops being current.
RefreshPass refresh_escalations(db::Session& session, DateTime now, std::string_view actor);

// The read routes' escalation refresh: stores the levels of `now` as "System timer",
// commits at once (so that a later refusal keeps it), and leaves the session reading.
void refresh_and_commit(db::Session& session, DateTime now);

// Takes the lock that writing refresh passes are serialised by, until the transaction
// ends (PostgreSQL: settings row 1 FOR UPDATE; SQLite's write transaction needs none).
// A request that changes orders and then refreshes takes it before its first order
// write (after get_escalation_settings, so that the row exists), so that it never holds
// an order another pass waits for while it waits itself.
void lock_escalation_refresh(db::Session& session);

}  // namespace teskar::api::dispatch
