#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/db/column_type.hpp"
#include "app/db/condition.hpp"
#include "app/db/session.hpp"
#include "app/db/sql_text.hpp"

// Rows of one table with only some of its columns read: the inbox and the dashboard go
// through hundreds of rows per call and use a few columns of each (a report's JSON
// lists and long texts would be read and converted only to be dropped).
namespace teskar::api::operations {

template <class Row>
class PickedRows {
  public:
    template <class... M>
    explicit PickedRows(M Row::*... members) : columns_{Row::table().index_of(members)...} {}

    PickedRows& where(const db::Condition<Row>& condition) {
        conditions_.push_back(condition.fragment);
        return *this;
    }
    template <class M>
    PickedRows& order_by(M Row::*member, db::Order order = db::Asc) {
        order_.push_back({Row::table().index_of(member), order});
        return *this;
    }

    // The matching rows in order; members outside the picked columns keep their
    // defaults. Throws DatabaseError when a cell does not convert.
    std::vector<Row> all(db::Session& session) const {
        const db::ResultSet result = session.select(statement(session.dialect()));
        const auto& table = Row::table();
        std::vector<Row> rows;
        rows.reserve(result.rows.size());
        for (const std::vector<db::Value>& cells : result.rows) {
            Row& row = rows.emplace_back();
            for (std::size_t i = 0; i < columns_.size(); ++i)
                table.access(columns_[i]).set(row, cells.at(i));
        }
        return rows;
    }

  private:
    db::SqlFragment statement(db::Dialect dialect) const {
        const db::TableInfo& table = Row::table().info();
        const std::string name = db::quote_identifier(table.name);
        db::SqlFragment statement{"SELECT ", {}};
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const db::ColumnInfo& column = table.columns.at(columns_[i]);
            if (i) statement.text += ", ";
            statement.text +=
                db::select_expression(db::quote_identifier(column.name), column.type, dialect);
        }
        statement.text += " FROM " + name;
        for (std::size_t i = 0; i < conditions_.size(); ++i) {
            statement.text += (i == 0 ? " WHERE (" : " AND (") + conditions_[i].text + ")";
            statement.params.insert(statement.params.end(), conditions_[i].params.begin(),
                                    conditions_[i].params.end());
        }
        for (std::size_t i = 0; i < order_.size(); ++i) {
            // Qualified, as the full reads do: PostgreSQL would otherwise sort a
            // date-time by its selected text.
            statement.text += (i == 0 ? " ORDER BY " : ", ") + name + "." +
                              db::quote_identifier(table.columns.at(order_[i].column).name) +
                              (order_[i].order == db::Desc ? " DESC" : " ASC");
        }
        return statement;
    }

    std::vector<std::size_t> columns_;
    std::vector<db::SqlFragment> conditions_;
    std::vector<db::OrderTerm> order_;
};

}  // namespace teskar::api::operations
