/*
 * Builds the JSON and the detail data that describe an order to a client. An answer starts from
 * the stored row and is then overlaid with the escalation state computed for one fixed moment, so
 * the escalation fields show that moment rather than what was last saved. The detail view gathers
 * the related rows through the same session.
 */
#include "app/services/dispatch/order_answers.hpp"

#include "app/db/condition.hpp"
#include "app/db/query.hpp"
#include "app/db/row_json.hpp"
#include "app/services/audit.hpp"
#include "app/services/dispatch/assignment_checks.hpp"

namespace teskar::api::dispatch {

// The moment is fixed here, so answers from one object can be compared with each other; a later
// moment needs a new object.
OrderAnswers::OrderAnswers(db::Session& session, DateTime now) : states_(session, now) {}

Json OrderAnswers::answer(const DispatchOrder& order) const {
    const OrderState state = states_.of(order);
    // The stored columns must go in first: the assignments below replace the saved level and
    // reason with the live ones.
    Json answer = db::row_to_json(order);
    // Working space for the timer text, which is copied into a string before the buffer goes out
    // of scope.
    TimerBuffer timer;
    answer["escalation_level"] = std::string(state.level);
    answer["escalation_reason"] = std::string(state.reason);
    answer["escalation_timer"] = std::string(timer_text(state, timer));
    answer["escalation_stage"] = std::string(state.stage);
    answer["elapsed_minutes"] = state.elapsed_minutes;
    answer["threshold_minutes"] = state.threshold_minutes;
    // Created before the loop so that the key is there, as an empty array, when no further status
    // is allowed.
    Json& next = answer["allowed_next_statuses"] = Json::array();
    for (const std::string_view status : state.allowed_next_statuses) next.push_back(status);
    return answer;
}

// For a single order; a list should share one `OrderAnswers` instead of building one per order.
Json order_answer(db::Session& session, const DispatchOrder& order, DateTime now) {
    return OrderAnswers(session, now).answer(order);
}

// The id settles records with equal times, which keeps their order the same from one read to the
// next.
db::TableRows<DispatchEmailDelivery> order_deliveries(db::Session& session,
                                                      const std::string& dispatch_id) {
    return session.query<DispatchEmailDelivery>()
        .where(db::eq(&DispatchEmailDelivery::dispatch_id, dispatch_id))
        .order_by(&DispatchEmailDelivery::created_at, db::Order::Desc)
        .order_by(&DispatchEmailDelivery::id, db::Order::Desc)
        .rows();
}

OrderDetail order_detail(db::Session& session, const DispatchOrder& order, DateTime now) {
    return {
        .audit = audit_trail(session, audit_entity::kDispatch, order.dispatch_id,
                             AuditOrder::NewestFirst),
        .email_deliveries = order_deliveries(session, order.dispatch_id),
        .assigned_officer = session.get<OfficerStatus>(order.assigned_to),
        .assignment_issues = assignment_issues(session, order.assigned_to, order.dispatch_id, now)};
}

}  // namespace teskar::api::dispatch
