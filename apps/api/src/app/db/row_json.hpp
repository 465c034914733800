#pragma once

#include <vector>

#include "app/db/table.hpp"
#include "app/json.hpp"

namespace teskar::api::db {

// A value as JSON: date-times as their stored text, JSON as itself, NULL as null.
Json value_to_json(const Value& value);

// Column name to value, in declared order.
template <class Row>
Json row_to_json(const Row& row) {
    const auto& table = Row::table();
    Json result = Json::object();
    for (std::size_t i = 0; i < table.columns().size(); ++i)
        result[table.columns()[i].name] = value_to_json(table.access(i).get(row));
    return result;
}

// row_to_json of each row, in order.
template <class Row>
Json rows_to_json(const std::vector<Row>& rows) {
    Json result = Json::array();
    for (const Row& row : rows) result.push_back(row_to_json(row));
    return result;
}

}  // namespace teskar::api::db
