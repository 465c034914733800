#pragma once

#include <optional>
#include <string>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/user.hpp"
#include "app/schemas/validation.hpp"
#include "app/services/push/push.hpp"

// Creating and changing dispatch orders. None of these commits; what the caller sends
// after its commit (events, pushes, the completion e-mail) is told by the results.
// Two changes never interleave between their checks and their commit: SQLite's write
// transaction serialises them, on PostgreSQL they lock the rows their checks read.
namespace teskar::api::dispatch {

// A new order from a DispatchCreate body, created and updated by `actor`, assigned and
// its assignee's status row pointed at it, with the "Dispatch order created" audit row
// (and "Assignment override approved" when the override reason was needed). Refusals,
// in this order: 422 priority, 422 assignee, 422 linked report, 409 override required.
DispatchOrder create_order(db::Session& session, const schemas::Record& body, const User& actor,
                           DateTime now);

// What an update did, for the work after its commit.
struct OrderUpdate {
    DispatchOrder order;
    bool changed = false;     // the body named a field: written and to be announced
    bool completed = false;   // the status became Completed
    bool reassigned = false;  // `order.assigned_to` is a new assignee
};

// The fields a DispatchUpdate body names applied to order `dispatch_id` by `actor`: the
// status along the allowed moves (first entries stamped), a reassignment with its
// override rule and the release of the previous assignee, every changed field audited
// ("Dispatch order updated", "Dispatch moved to {status}"), then the assignee's status
// row synchronised and the escalations refreshed under the actor's name. A body naming
// no field changes nothing. Refusals, in this order: 404/403 lookup; 403 "Officers may
// update only dispatch status and response notes" for a command-only field from outside
// the command roles; 422 priority; 422 linked report; 409 status move; 422 assignee; 409
// override required.
OrderUpdate update_order(db::Session& session, const std::string& dispatch_id,
                         const schemas::Record& body, const User& actor, DateTime now);

// Refreshes the escalations as "System timer" and commits, then records `actor`'s
// acknowledgement (trimmed `note`) of the order's Overdue or Critical level with a
// "Dispatch escalation acknowledged" audit row. Refusals after the committed refresh:
// 404 "Dispatch order not found", 409 "Only overdue or critical escalation alerts can be
// acknowledged". The acknowledgement itself is left for the caller to commit.
DispatchOrder acknowledge_escalation(db::Session& session, const std::string& dispatch_id,
                                     const std::string& note, const User& actor, DateTime now);

// "{priority} dispatch assignment" (or "reassignment") with "{title} · {site}" and the
// order's `url` and `dispatch_id`, for the order's assignee.
PushMessage assignment_push(const DispatchOrder& order, bool reassignment);

}  // namespace teskar::api::dispatch
