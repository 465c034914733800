#pragma once

#include <vector>

#include "app/db/row_json.hpp"
#include "app/schemas/writer.hpp"

namespace teskar::api::schemas {

// An answer record filled from a table row: the row's columns of the same names.
template <class Row>
Json write_row(const RecordSpec& spec, const Row& row) {
    return write(spec, db::row_to_json(row));
}

template <class Row>
Json write_rows(const RecordSpec& spec, const std::vector<Row>& rows) {
    Json answers = Json::array();
    for (const Row& row : rows) answers.push_back(write_row(spec, row));
    return answers;
}

}  // namespace teskar::api::schemas
