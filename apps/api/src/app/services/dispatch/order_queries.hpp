#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/db/session.hpp"
#include "app/db/table_rows.hpp"
#include "app/models/dispatch_order.hpp"
#include "app/models/user.hpp"

// Which orders the dispatch reads answer, and the counters of the dashboard and inbox.
namespace teskar::api::dispatch {

// Filters of the order list; an absent or empty text filters nothing.
struct OrderFilters {
    bool active_only = false;  // New, Acknowledged, En Route, On Scene
    std::optional<std::string> status{};
    std::optional<std::string> site{};
    std::optional<std::string> assigned_to{};
    // Trimmed; a part of the id, site, location area, title, instructions, assignee,
    // linked report or response note, letters without regard to case, "%" and "_" as
    // themselves.
    std::optional<std::string> search{};
    bool escalated_only = false;  // stored level Watch, Overdue or Critical
    std::int64_t limit = 250;
};

// The orders of the filters in the user's scope, newest `created_at` first, at most
// `limit` of them, as read.
db::TableRows<DispatchOrder> list_orders(db::Session& session, const User& user,
                                         const OrderFilters& filters);
// list_orders in two steps, for a caller that runs the read beside others: the SELECT,
// then the list from its rows (a search reads every row of the scope and picks here).
db::SqlFragment list_orders_statement(db::Session& session, const User& user,
                                      const OrderFilters& filters);
db::TableRows<DispatchOrder> listed_orders(db::ResultSet read, const OrderFilters& filters);

// Every order of the user's scope (only the active ones with `active_only`), newest
// `created_at` first.
std::vector<DispatchOrder> orders_for_export(db::Session& session, const User& user,
                                             bool active_only);

// Active orders counted by their stored level.
struct EscalationCounts {
    std::int64_t watch = 0;
    std::int64_t overdue = 0;
    std::int64_t critical = 0;
    std::int64_t total = 0;  // the sum of the three
};

// The stored levels of the user's active orders.
EscalationCounts escalation_summary(db::Session& session, const User& user);

}  // namespace teskar::api::dispatch
