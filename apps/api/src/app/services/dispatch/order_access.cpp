/*
 * Guards that order routes and order changes pass through before they read or write. One pair of
 * functions limits which orders a user reaches, for a loaded order and for a query; the others
 * check single values of a request against fixed lists or stored rows. A refusal is thrown as an
 * error carrying its message, so a normal return means the check passed.
 */
#include "app/services/dispatch/order_access.hpp"

#include <algorithm>

#include "app/db/condition.hpp"
#include "app/errors.hpp"
#include "app/models/report.hpp"
#include "app/services/dispatch/assignment_checks.hpp"
#include "app/services/dispatch/dispatch_messages.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/text.hpp"

namespace teskar::api::dispatch {

bool in_scope(const DispatchOrder& order, const User& user) {
    return user.role != roles::kStaff || order.assigned_to == user.username;
}

// The query form of `in_scope`: both must state the same rule, or lists and single orders would
// disagree. It narrows the caller's query itself and returns it for chaining.
db::Query<DispatchOrder>& apply_scope(db::Query<DispatchOrder>& query, const User& user) {
    if (user.role == roles::kStaff) query.where(db::eq(&DispatchOrder::assigned_to, user.username));
    return query;
}

DispatchOrder get_order(db::Session& session, const std::string& dispatch_id, const User& user) {
    std::optional<DispatchOrder> order = session.get<DispatchOrder>(dispatch_id);
    if (!order) throw not_found(std::string(message::kOrderNotFound));
    if (!in_scope(*order, user)) throw forbidden(std::string(message::kOutsideScope));
    return std::move(*order);
}

// The comparison is exact, so "urgent" or "Urgent " is refused.
void validate_priority(std::string_view priority) {
    if (std::find(kPriorities.begin(), kPriorities.end(), priority) == kPriorities.end())
        throw invalid(std::string(message::kUnknownPriority));
}

// Missing and inactive users share one refusal because the query filters on both; the role is
// looked at only for a user who was found.
User validate_assignee(db::Session& session, const std::string& username) {
    const auto user = session.query<User>()
                          .where(db::eq(&User::username, username))
                          .where(db::eq(&User::active, true))
                          .first();
    if (!user) throw invalid(message::unknown_assignee(username));
    if (!roles::in_group(user->role, kAssignableRoles))
        throw invalid(message::not_assignable(username));
    return *user;
}

void validate_linked_report(db::Session& session, const std::string& report_id) {
    if (!report_id.empty() && !session.get<Report>(report_id))
        throw invalid(message::unknown_linked_report(report_id));
}

// The issues come back even when a reason lets them pass, so that the caller can record what was
// overridden. Without issues the reason is not looked at; with issues, a reason of only spaces
// counts as none.
std::vector<std::string> require_assignment_override(db::Session& session,
                                                     const std::string& username,
                                                     std::string_view reason,
                                                     const std::string& excluding_dispatch_id,
                                                     DateTime now) {
    std::vector<std::string> issues =
        assignment_issues(session, username, excluding_dispatch_id, now);
    if (!issues.empty() && trim(reason).empty()) throw conflict(message::override_required(issues));
    return issues;
}

}  // namespace teskar::api::dispatch
