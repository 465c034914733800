#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/user.hpp"
#include "app/services/push/push.hpp"

// Creating and changing dispatch orders. None of these commits; what the caller sends
// after its commit (events, pushes, the completion e-mail) is told by the results.
// Two changes never interleave between their checks and their commit: SQLite's write
// transaction serialises them, on PostgreSQL they lock the rows their checks read.
namespace teskar::api::dispatch {

// A DispatchCreate body, texts as sent.
struct NewOrder {
    std::string priority;
    std::string site;
    std::string location_area;
    std::string title;
    std::string instructions;
    std::string assigned_to;
    std::string linked_report_id;
    std::vector<std::string> email_recipients;
    std::string assignment_override_reason;
};

// A DispatchUpdate body: each field with a value, and `named_fields`, every field the
// body named (a null included), which decide whether it changes anything and whether an
// officer may send it.
struct OrderEdit {
    std::optional<std::string> status;
    std::optional<std::string> assigned_to;
    std::optional<std::string> priority;
    std::optional<std::string> site;
    std::optional<std::string> location_area;
    std::optional<std::string> title;
    std::optional<std::string> instructions;
    std::optional<std::string> response_note;
    std::optional<std::string> linked_report_id;
    std::optional<std::vector<std::string>> email_recipients = std::nullopt;
    std::optional<std::string> assignment_override_reason;
    std::vector<std::string> named_fields = {};
};

// A new order, created and updated by `actor`, assigned and
// its assignee's status row pointed at it, with the "Dispatch order created" audit row
// (and "Assignment override approved" when the override reason was needed). Refusals,
// in this order: 422 priority, 422 assignee, 422 linked report, 409 override required.
DispatchOrder create_order(db::Session& session, const NewOrder& sent, const User& actor,
                           DateTime now);

// What an update did, for the work after its commit.
struct OrderUpdate {
    DispatchOrder order;
    bool changed = false;     // the body named a field: written and to be announced
    bool completed = false;   // the status became Completed
    bool reassigned = false;  // `order.assigned_to` is a new assignee
};

// The fields an edit names applied to order `dispatch_id` by `actor`: the
// status along the allowed moves (first entries stamped), a reassignment with its
// override rule and the release of the previous assignee, every changed field audited
// ("Dispatch order updated", "Dispatch moved to {status}"), then the assignee's status
// row synchronised and the escalations refreshed under the actor's name. An edit naming
// no field changes nothing. Refusals, in this order: 404/403 lookup; 403 "Officers may
// update only dispatch status and response notes" for a command-only field from outside
// the command roles; 422 priority; 422 linked report; 409 status move; 422 assignee; 409
// override required.
OrderUpdate update_order(db::Session& session, const std::string& dispatch_id,
                         const OrderEdit& edit, const User& actor, DateTime now);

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
