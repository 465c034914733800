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

// Names of the tables in the database (PostgreSQL: in the current schema).
std::set<std::string> existing_tables(Session& session);
// The table's column names in their stored order; empty for a missing table.
std::vector<std::string> existing_columns(Session& session, const std::string& table);

// Creates each of `tables` that is missing, in the given order, with its indexes, in
// one committed transaction; existing tables are left as they are. Answers the
// created names.
std::vector<std::string> create_tables(Engine& engine, const std::vector<const TableInfo*>& tables);

}  // namespace teskar::api::db
