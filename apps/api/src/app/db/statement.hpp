#pragma once

#include <string>
#include <vector>

#include "app/db/value.hpp"

namespace soci {
class session;
}

namespace teskar::api::db {

class StatementCache;

struct ResultSet {
    std::vector<std::string> columns;  // as the database names them
    std::vector<std::vector<Value>> rows;
};

// Runs `sql` once, prepared for this run only, with `params` bound in the order of its
// ":name" placeholders (each placeholder once). Errors become DatabaseError or
// IntegrityError.
ResultSet run_query(soci::session& connection, const std::string& sql,
                    const std::vector<Value>& params = {});

// As run_query, for statements without result rows; answers the affected row count.
long long run_command(soci::session& connection, const std::string& sql,
                      const std::vector<Value>& params = {});

// As above, on the statement kept in `statements` for `sql` (prepared at its first
// run). DDL is prepared once and not kept, and marks every connection's kept
// statements stale (note_schema_change).
ResultSet run_query(StatementCache& statements, const std::string& sql,
                    const std::vector<Value>& params = {});
long long run_command(StatementCache& statements, const std::string& sql,
                      const std::vector<Value>& params = {});

// One of several queries run together: its SQL with ":name" placeholders and their
// values in order.
struct QueryRun {
    std::string sql;
    std::vector<Value> params;
};

// The queries on their statements kept in `statements`, read together
// (read_statements_rows: one round trip on PostgreSQL); answers their rows in order.
// Errors as run_query's, naming the query that failed.
std::vector<ResultSet> run_queries(StatementCache& statements,
                                   const std::vector<QueryRun>& queries);

}  // namespace teskar::api::db
