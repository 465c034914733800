#pragma once

#include <cstddef>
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

// One run of a prepared statement among several read together.
struct StatementRun {
    soci::statement* statement;
    const std::vector<Value>* params;
};

// read_statement_rows for each run, in order, answering their rows in that order. On
// PostgreSQL they are sent together and their answers read after (libpq's pipeline
// mode): one round trip for all. A run that fails throws as read_statement_rows does,
// with `failed_run` set to its place; the runs after it are not run (PostgreSQL) or not
// started (SQLite). One statement may serve several runs; the SQLite statement of a
// failed run is left as its last step left it.
std::vector<ResultSet> read_statements_rows(soci::session& connection,
                                            const std::vector<StatementRun>& runs,
                                            std::size_t& failed_run);

// As read_statement_rows for a statement whose rows (if any) are not wanted; answers
// the affected row count.
long long run_statement_command(soci::session& connection, soci::statement& statement,
                                const std::vector<Value>& params);

}  // namespace teskar::api::db
