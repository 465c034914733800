#pragma once

#include <set>
#include <string>
#include <vector>

#include "app/db/dialect.hpp"
#include "app/db/table.hpp"

namespace teskar::api::db {

class Engine;
class Session;

// CREATE TABLE (columns in declared order, key, unique and foreign-key constraints)
// followed by one CREATE INDEX per indexed column.
std::vector<std::string> create_table_statements(const TableInfo& table, Dialect dialect);
// CREATE INDEX for each indexed column whose index is not among `present` (names).
std::vector<std::string> create_index_statements(const TableInfo& table,
                                                 const std::set<std::string>& present);

// Names of the tables, and of the indexes, in the database (PostgreSQL: in the
// current schema).
std::set<std::string> existing_tables(Session& session);
std::set<std::string> existing_indexes(Session& session);
// The table's column names in their stored order; empty for a missing table.
std::vector<std::string> existing_columns(Session& session, const std::string& table);

// Creates each of `tables` that is missing, in the given order, with its indexes, and
// the missing indexes of existing ones, in one committed transaction; existing columns
// and rows are left as they are. Answers the created table names.
std::vector<std::string> create_tables(Engine& engine, const std::vector<const TableInfo*>& tables);

}  // namespace teskar::api::db
