#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/db/dialect.hpp"
#include "app/db/table.hpp"
#include "app/db/value.hpp"

namespace teskar::api::db {

// A piece of SQL whose values stand as "?" markers, with those values in order.
// Identifiers in it come only from table declarations.
struct SqlFragment {
    std::string text;
    std::vector<Value> params;
};

// "name" with embedded quotes doubled.
std::string quote_identifier(std::string_view identifier);

// The fragment's "?" markers as the named placeholders the driver binds (":p1", …).
std::string numbered_placeholders(std::string_view text);

enum class Order { Asc, Desc };
inline constexpr Order Asc = Order::Asc;
inline constexpr Order Desc = Order::Desc;

struct OrderTerm {
    std::size_t column = 0;
    Order order = Order::Asc;
};

struct SelectParts {
    std::vector<SqlFragment> conditions;  // joined by AND
    std::vector<OrderTerm> order;
    std::optional<std::int64_t> limit;
    std::optional<std::int64_t> offset;
    // PostgreSQL: lock the chosen rows until the transaction ends (FOR UPDATE). SQLite
    // needs no row lock: its write transaction already excludes other writers.
    bool lock_rows = false;
};

// Statements built from a declaration; every value is a parameter.
SqlFragment select_rows_sql(const TableInfo& table, Dialect dialect, const SelectParts& parts);
SqlFragment count_rows_sql(const TableInfo& table, const SelectParts& parts);
SqlFragment delete_rows_sql(const TableInfo& table, const SelectParts& parts);
// INSERT of the listed columns; with `returning`, the statement answers that column.
// With `unless_present`, a row whose key or unique value exists already is left as it
// is and nothing is inserted (ON CONFLICT DO NOTHING).
std::string insert_sql(const TableInfo& table, const std::vector<std::size_t>& columns,
                       const std::optional<std::size_t>& returning, bool unless_present = false);
// UPDATE of `columns` (indices, never the key) in that order, then the key as the last
// parameter.
std::string update_by_key_sql(const TableInfo& table, const std::vector<std::size_t>& columns);
std::string delete_by_key_sql(const TableInfo& table);

}  // namespace teskar::api::db
