#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/db/session.hpp"

namespace teskar::test {

// What the database itself reports about a table (PRAGMA on SQLite, the catalogue
// on PostgreSQL), for comparison with the declarations.
struct StoredColumn {
    std::string name;
    std::string type;  // SQLite: declared type; PostgreSQL: data_type, "(N)" for varchar
    bool nullable = false;
    bool primary_key = false;
};

struct StoredIndex {
    std::string column;
    bool unique = false;
};

std::vector<StoredColumn> stored_columns(api::db::Session& session, const std::string& table);
// Single-column indexes and unique constraints, not the primary key (nor indexes over an
// expression of a column).
std::vector<StoredIndex> stored_indexes(api::db::Session& session, const std::string& table);
// Foreign keys as column -> "table.column".
std::map<std::string, std::string> stored_foreign_keys(api::db::Session& session,
                                                       const std::string& table);

// An SQLite file as text, like `sqlite3 .dump`: the schema and every row of every
// table (values quoted by SQLite), in a fixed order.
std::string sqlite_dump(api::db::Session& session);

}  // namespace teskar::test
