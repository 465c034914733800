/*
 * Builds the reads of dispatch orders and narrows each to the user's scope through apply_scope.
 * The list comes in two steps: list_orders_statement makes the SELECT and listed_orders turns its
 * result into the answer, and both must get the same filters because they split the work of search
 * and limit between them. The export and the counters run their queries directly and share the
 * same condition for active orders.
 */
#include "app/services/dispatch/order_queries.hpp"

#include "app/case_fold.hpp"
#include "app/db/condition.hpp"
#include "app/services/dispatch/dispatch_rules.hpp"
#include "app/services/dispatch/order_access.hpp"
#include "app/text.hpp"

namespace teskar::api::dispatch {
namespace {

using Query = db::Query<DispatchOrder>;

template <std::size_t N>
std::vector<std::string> texts(const std::array<std::string_view, N>& words) {
    return {words.begin(), words.end()};
}

db::Condition<DispatchOrder> active_condition() {
    return db::in(&DispatchOrder::status, texts(kActiveStatuses));
}

// The dispatch_id breaks ties between orders created at the same moment, so their sequence, and
// what a limit cuts off, does not vary from read to read.
Query& newest_first(Query& query) {
    return query.order_by(&DispatchOrder::created_at, db::Order::Desc)
        .order_by(&DispatchOrder::dispatch_id, db::Order::Desc);
}

void where_equal(Query& query, std::string DispatchOrder::*member,
                 const std::optional<std::string>& value) {
    if (value && !value->empty()) query.where(db::eq(member, *value));
}

// The search runs here rather than in SQL, so that both databases fold letter case the
// same way (SQLite's lower() knows only ASCII).
bool matches(const DispatchOrder& order, const std::string& folded) {
    // Each column is tested alone, so a search text cannot match across the end of one column and
    // the start of the next.
    for (const std::string* column :
         {&order.dispatch_id, &order.site, &order.location_area, &order.title, &order.instructions,
          &order.assigned_to, &order.linked_report_id, &order.response_note})
        if (contains_folded(*column, folded)) return true;
    return false;
}

// A search of nothing but spaces trims to empty and counts as no search. Both list steps ask this
// function, so they agree on which of them applies the limit.
std::string searched(const OrderFilters& filters) {
    return filters.search ? trim(*filters.search) : "";
}

}  // namespace

db::TableRows<DispatchOrder> list_orders(db::Session& session, const User& user,
                                         const OrderFilters& filters) {
    return listed_orders(session.select(list_orders_statement(session, user, filters)), filters);
}

db::SqlFragment list_orders_statement(db::Session& session, const User& user,
                                      const OrderFilters& filters) {
    Query query = session.query<DispatchOrder>();
    // The filters add up: a status outside the active ones combined with active_only finds
    // nothing.
    if (filters.active_only) query.where(active_condition());
    where_equal(query, &DispatchOrder::status, filters.status);
    where_equal(query, &DispatchOrder::site, filters.site);
    where_equal(query, &DispatchOrder::assigned_to, filters.assigned_to);
    if (filters.escalated_only)
        query.where(db::in(&DispatchOrder::escalation_level, texts(kEscalatedLevels)));
    newest_first(apply_scope(query, user));
    // With a search the SELECT stays unlimited, because the limit counts matches, not rows read.
    // With a limit of 250 and the only match in row 300, a limit in SQL would lose it.
    if (searched(filters).empty()) query.limit(filters.limit);
    return query.statement();
}

db::TableRows<DispatchOrder> listed_orders(db::ResultSet read, const OrderFilters& filters) {
    db::TableRows<DispatchOrder> all{std::move(read.rows)};
    const std::string search = searched(filters);
    // Without a search the SELECT has already applied the limit, so the rows pass through
    // untouched.
    if (search.empty()) return all;
    const std::string folded = fold_case(search);
    db::TableRows<DispatchOrder> found;
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Tested before matching, so a limit of 0 gives an empty list and no further row is
        // converted once enough are found.
        if (static_cast<std::int64_t>(found.size()) >= filters.limit) break;
        // The converted row serves only the comparison; the raw cells are what is kept. They are
        // moved out after the match, and row i is not read again.
        if (matches(all.row(i), folded)) found.cells.push_back(std::move(all.cells[i]));
    }
    return found;
}

std::vector<DispatchOrder> orders_for_export(db::Session& session, const User& user,
                                             bool active_only) {
    Query query = session.query<DispatchOrder>();
    if (active_only) query.where(active_condition());
    return newest_first(apply_scope(query, user)).all();
}

EscalationCounts escalation_summary(db::Session& session, const User& user) {
    // Runs one count query per level, each built afresh so that no condition carries over from the
    // level before.
    const auto count = [&](std::string_view level) {
        Query query = session.query<DispatchOrder>();
        query.where(active_condition())
            .where(db::eq(&DispatchOrder::escalation_level, std::string(level)));
        return apply_scope(query, user).count();
    };
    EscalationCounts counts;
    counts.watch = count(kLevelWatch);
    counts.overdue = count(kLevelOverdue);
    counts.critical = count(kLevelCritical);
    counts.total = counts.watch + counts.overdue + counts.critical;
    return counts;
}

}  // namespace teskar::api::dispatch
