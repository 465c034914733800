#pragma once

#include <vector>

#include "app/db/engine.hpp"
#include "app/db/query.hpp"
#include "app/db/session.hpp"

// Rows written straight into a service's database, as earlier requests, the
// synchronisations or an import would have left them.
namespace teskar::test {

// Adds every row in one commit.
template <class Row>
void store_rows(api::db::Engine& engine, std::vector<Row> rows) {
    api::db::Session session(engine);
    for (Row& row : rows) session.add(row);
    session.commit();
}

// Replaces every row of the table (the sample data's included) by `rows`, in one commit.
template <class Row>
void replace_rows(api::db::Engine& engine, std::vector<Row> rows) {
    api::db::Session session(engine);
    session.query<Row>().remove_all();
    for (Row& row : rows) session.add(row);
    session.commit();
}

}  // namespace teskar::test
