#pragma once

#include <vector>

#include "app/db/statement.hpp"

namespace soci {
class session;
class statement;
}  // namespace soci

namespace teskar::api::db {

// Runs the prepared `statement` of `connection` with `params` bound in placeholder
// order, binding and reading through the driver itself (SQLite's statement handle,
// PostgreSQL's PGresult) rather than SOCI's row buffers, which copied every cell
// several times. A cell is null, integer, double or text as SOCI typed it: by the
// column's declared type on SQLite (an expression's is text), by the column's type on
// PostgreSQL; date-times read as their text. Driver errors are thrown as SOCI's errors
// (rethrow_as_database_error sorts them). The SQLite statement is left as the last
// step left it: the caller resets it.
ResultSet read_statement_rows(soci::session& connection, soci::statement& statement,
                              const std::vector<Value>& params);

// As read_statement_rows for a statement whose rows (if any) are not wanted; answers
// the affected row count.
long long run_statement_command(soci::session& connection, soci::statement& statement,
                                const std::vector<Value>& params);

}  // namespace teskar::api::db
