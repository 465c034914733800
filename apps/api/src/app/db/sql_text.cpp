/*
 * Turns table declarations into SQL text for reading, counting, inserting, updating and deleting
 * rows. Builders that take SelectParts start a fragment and let append_where add the filter; the
 * SELECT then goes on to order, limit, offset and lock. Text and parameters grow in step, so the
 * values stand in the order of their "?" markers. The insert and by-key builders return text alone
 * and leave it to the caller to supply values in the same order. The builders leave the markers as
 * "?"; numbered_placeholders is a separate step.
 */
#include "app/db/sql_text.hpp"

namespace teskar::api::db {
namespace {

// Each condition gets its own parentheses, so an OR inside one cannot absorb its neighbour: "a = ?
// OR b = ?" and "c = ?" become " WHERE (a = ? OR b = ?) AND (c = ?)". An empty list adds nothing,
// and the statement then covers the whole table.
void append_where(SqlFragment& statement, const std::vector<SqlFragment>& conditions) {
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        statement.text += i == 0 ? " WHERE (" : " AND (";
        statement.text += conditions[i].text + ")";
        statement.params.insert(statement.params.end(), conditions[i].params.begin(),
                                conditions[i].params.end());
    }
}

std::string table_name(const TableInfo& table) { return quote_identifier(table.name); }

}  // namespace

std::string quote_identifier(std::string_view identifier) {
    std::string quoted = "\"";
    for (const char c : identifier) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string numbered_placeholders(std::string_view text) {
    std::string numbered;
    numbered.reserve(text.size() + 16);
    int count = 0;
    for (const char c : text) {
        // Every question mark is counted, wherever it stands, so the text may hold "?" only as a
        // marker: "a = ? AND b = ?" becomes "a = :p1 AND b = :p2".
        if (c == '?')
            numbered += ":p" + std::to_string(++count);
        else
            numbered += c;
    }
    return numbered;
}

SqlFragment select_rows_sql(const TableInfo& table, Dialect dialect, const SelectParts& parts) {
    SqlFragment statement{"SELECT ", {}};
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnInfo& column = table.columns[i];
        if (i) statement.text += ", ";
        statement.text += select_expression(quote_identifier(column.name), column.type, dialect);
    }
    statement.text += " FROM " + table_name(table);
    append_where(statement, parts.conditions);
    for (std::size_t i = 0; i < parts.order.size(); ++i) {
        statement.text += i == 0 ? " ORDER BY " : ", ";
        // Qualified: a bare name would sort by the selected text form of a date-time
        // (PostgreSQL resolves ORDER BY names to output columns first), unable to use
        // the column's index.
        statement.text += table_name(table) + "." +
                          quote_identifier(table.columns.at(parts.order[i].column).name);
        statement.text += parts.order[i].order == Order::Desc ? " DESC" : " ASC";
    }
    if (parts.limit || parts.offset) {
        // SQLite needs a LIMIT before an OFFSET; -1 and ALL both mean none.
        statement.text += " LIMIT ?";
        Value limit;  // NULL: PostgreSQL's "no limit"
        if (parts.limit)
            limit.emplace<std::int64_t>(*parts.limit);
        else if (dialect == Dialect::Sqlite)
            limit.emplace<std::int64_t>(-1);
        // Pushed before the offset because its marker comes first. An offset of 20 without a limit
        // gives the parameters -1, 20 on SQLite and NULL, 20 on PostgreSQL.
        statement.params.push_back(std::move(limit));
    }
    if (parts.offset) {
        statement.text += " OFFSET ?";
        statement.params.emplace_back(std::in_place_type<std::int64_t>, *parts.offset);
    }
    if (parts.lock_rows && dialect == Dialect::Postgresql) statement.text += " FOR UPDATE";
    return statement;
}

// Only the conditions are used; order, limit, offset and lock_rows have no effect on the count.
SqlFragment count_rows_sql(const TableInfo& table, const SelectParts& parts) {
    SqlFragment statement{"SELECT COUNT(*) FROM " + table_name(table), {}};
    append_where(statement, parts.conditions);
    return statement;
}

SqlFragment delete_rows_sql(const TableInfo& table, const SelectParts& parts) {
    SqlFragment statement{"DELETE FROM " + table_name(table), {}};
    append_where(statement, parts.conditions);
    return statement;
}

std::string insert_sql(const TableInfo& table, const std::vector<std::size_t>& columns,
                       const std::optional<std::size_t>& returning, bool unless_present) {
    std::string names, markers;
    for (const std::size_t index : columns) {
        // A quoted name has at least its two quotes, so `names` is empty only before the first
        // column.
        if (!names.empty()) {
            names += ", ";
            markers += ", ";
        }
        names += quote_identifier(table.columns.at(index).name);
        markers += "?";
    }
    std::string text =
        "INSERT INTO " + table_name(table) + " (" + names + ") VALUES (" + markers + ")";
    if (unless_present) text += " ON CONFLICT DO NOTHING";
    if (returning) text += " RETURNING " + quote_identifier(table.columns.at(*returning).name);
    return text;
}

// Columns "b" and "a" with key "id" give SET "b" = ?, "a" = ? WHERE "id" = ?, so the values go in
// as b, a, id. The list must name at least one column, since SET needs an assignment.
std::string update_by_key_sql(const TableInfo& table, const std::vector<std::size_t>& columns) {
    std::string text = "UPDATE " + table_name(table) + " SET ";
    for (std::size_t i = 0; i < columns.size(); ++i)
        text += (i ? ", " : "") + quote_identifier(table.columns.at(columns[i]).name) + " = ?";
    return text + " WHERE " + quote_identifier(table.primary_key().name) + " = ?";
}

std::string delete_by_key_sql(const TableInfo& table) {
    return "DELETE FROM " + table_name(table) + " WHERE " +
           quote_identifier(table.primary_key().name) + " = ?";
}

}  // namespace teskar::api::db
