#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/db/table_rows.hpp"
#include "app/json.hpp"
#include "app/models/audit_event.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/officer_status.hpp"
#include "app/services/dispatch/order_states.hpp"

// What the dispatch routes answer about orders: the stored fields with the live
// escalation state laid over them, and the detail view.
namespace teskar::api::dispatch {

// Answers of many orders at one moment, from one read of the escalation settings.
class OrderAnswers {
  public:
    OrderAnswers(db::Session& session, DateTime now);

    // The source of a DispatchOut: every stored column, then the state at the moment
    // over `escalation_level` and `escalation_reason`, plus `escalation_timer`,
    // `escalation_stage`, `elapsed_minutes`, `threshold_minutes` and
    // `allowed_next_statuses`.
    Json answer(const DispatchOrder& order) const;

  private:
    OrderStates states_;
};

// OrderAnswers(session, now).answer(order).
Json order_answer(db::Session& session, const DispatchOrder& order, DateTime now);

// The order's completion e-mail records, newest first, as read.
db::TableRows<DispatchEmailDelivery> order_deliveries(db::Session& session,
                                                      const std::string& dispatch_id);

// What a DispatchDetailOut answers besides the order itself: its "dispatch" trail and
// its e-mail records (newest first), the assignee's status row if there is one, and the
// assignee's assignment issues with this order set aside.
struct OrderDetail {
    std::vector<AuditEvent> audit;
    db::TableRows<DispatchEmailDelivery> email_deliveries;
    std::optional<OfficerStatus> assigned_officer;
    std::vector<std::string> assignment_issues;
};

// Reads only.
OrderDetail order_detail(db::Session& session, const DispatchOrder& order, DateTime now);

}  // namespace teskar::api::dispatch
