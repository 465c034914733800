#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/db/condition.hpp"
#include "app/db/session.hpp"
#include "app/db/table_rows.hpp"

namespace teskar::api::db {

// Rows of one table chosen by conditions, e.g.
//   s.query<User>().where(eq(&User::role, "admin")).order_by(&User::id, Desc).limit(50).all()
// Several where() calls must all hold.
template <class Row>
class Query {
  public:
    explicit Query(Session& session) : session_(&session) {}

    Query& where(const Condition<Row>& condition) {
        parts_.conditions.push_back(condition.fragment);
        return *this;
    }
    template <class M>
    Query& order_by(M Row::*member, Order order = Order::Asc) {
        parts_.order.push_back({Row::table().index_of(member), order});
        return *this;
    }
    Query& limit(std::int64_t count) {
        parts_.limit = count;
        return *this;
    }
    Query& offset(std::int64_t count) {
        parts_.offset = count;
        return *this;
    }
    // The rows read are locked against other sessions' writes and locks until this
    // session's transaction ends (PostgreSQL FOR UPDATE; a plain read on SQLite, whose
    // write transaction already serialises). Use before a check that a write relies on.
    Query& for_update() {
        parts_.lock_rows = true;
        return *this;
    }

    std::vector<Row> all() const {
        const TableRows<Row> found = rows();
        std::vector<Row> typed;
        typed.reserve(found.size());
        for (const auto& cells : found.cells) typed.push_back(Session::row_from_cells<Row>(cells));
        return typed;
    }
    // The same rows as read, for answers written straight from their cells.
    TableRows<Row> rows() const { return TableRows<Row>{session_->select(statement()).rows}; }
    // The SELECT that rows() runs, for a caller that runs it beside other reads
    // (Session::select_together).
    SqlFragment statement() const {
        return select_rows_sql(Row::table().info(), session_->dialect(), parts_);
    }
    std::optional<Row> first() const {
        Query limited = *this;
        limited.parts_.limit = 1;
        std::vector<Row> rows = limited.all();
        if (rows.empty()) return std::nullopt;
        return std::move(rows.front());
    }
    // Matching rows, ignoring order, limit and offset.
    std::int64_t count() const {
        const ResultSet result = session_->select(count_rows_sql(Row::table().info(), parts_));
        return read_integer(result.rows.at(0).at(0), "count");
    }
    // Deletes the matching rows (order, limit and offset ignored); answers how many.
    std::int64_t remove_all() const {
        return session_->execute_on(Row::table().info(),
                                    delete_rows_sql(Row::table().info(), parts_));
    }

  private:
    Session* session_;
    SelectParts parts_;
};

template <class Row>
Query<Row> Session::query() {
    return Query<Row>(*this);
}

template <class Row>
Row TableRows<Row>::row(std::size_t index) const {
    return Session::row_from_cells<Row>(cells.at(index));
}

}  // namespace teskar::api::db
