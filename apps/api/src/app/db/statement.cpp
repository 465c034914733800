/*
 * Runs SQL through SOCI statements and gives back rows or an affected row count, with driver
 * errors passed on as the database layer's own. The overloads that take a session prepare a
 * statement and discard it after the run; those that take a StatementCache reuse the kept one,
 * except for DDL. Both ways meet in query_prepared and command_prepared, where a RunEnd guard
 * cleans up after the driver-specific code has bound, run and read. run_queries does the same for
 * a group of statements.
 */
#include "app/db/statement.hpp"

#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <cctype>
#include <deque>

#include "app/db/errors.hpp"
#include "app/db/statement_cache.hpp"
#include "app/db/statement_rows.hpp"

namespace teskar::api::db {
namespace {

// Ends one run of a statement that may run again: an SQLite statement is reset so that
// it holds no snapshot or lock while it waits for the next run, and its bindings (which
// point into the run's parameters) go.
class RunEnd {
  public:
    RunEnd(soci::session& connection, soci::statement& statement)
        : statement_(statement), sqlite_(connection.get_backend_name() == "sqlite3") {}
    RunEnd(const RunEnd&) = delete;
    RunEnd& operator=(const RunEnd&) = delete;
    ~RunEnd() {
        if (!sqlite_) return;
        // The backend's type is not exported for dynamic_cast; the session names it.
        auto* backend = static_cast<soci::sqlite3_statement_backend*>(statement_.get_backend());
        // The result of the reset is not checked: it only repeats the error of the last step,
        // which has been thrown by then.
        if (backend && backend->stmt_) {
            sqlite_api::sqlite3_reset(backend->stmt_);
            sqlite_api::sqlite3_clear_bindings(backend->stmt_);
        }
    }

  private:
    soci::statement& statement_;
    bool sqlite_;
};

ResultSet query_prepared(soci::session& connection, soci::statement& statement,
                         const std::vector<Value>& params) {
    // Declared before the run so that its destructor acts after the rows have been copied into the
    // ResultSet, and also when reading throws.
    RunEnd end(connection, statement);
    return read_statement_rows(connection, statement, params);
}

long long command_prepared(soci::session& connection, soci::statement& statement,
                           const std::vector<Value>& params) {
    RunEnd end(connection, statement);
    return run_statement_command(connection, statement, params);
}

// Looks at the first word only, in any case and after leading blanks: "  create table t" yields
// CREATE and is a schema change, while "SELECT" or an empty text is not.
bool is_schema_change(const std::string& sql) {
    std::size_t start = 0;
    while (start < sql.size() && std::isspace(static_cast<unsigned char>(sql[start]))) ++start;
    std::string word;
    for (std::size_t i = start; i < sql.size() && std::isalpha(static_cast<unsigned char>(sql[i]));
         ++i)
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i])));
    return word == "CREATE" || word == "ALTER" || word == "DROP";
}

// `run` on a statement prepared for this run only.
template <class Run>
auto run_once(soci::session& connection, const std::string& sql, Run run) {
    try {
        soci::statement statement(connection);
        statement.alloc();
        statement.prepare(sql);
        return run(connection, statement);
    } catch (...) {
        rethrow_as_database_error(sql);
    }
}

// `run` on the kept statement; DDL runs once and makes every kept statement stale.
template <class Run>
auto run_kept(StatementCache& statements, const std::string& sql, Run run) {
    if (is_schema_change(sql)) {
        auto result = run_once(statements.connection(), sql, run);
        // Reached only when the DDL succeeded; a failing one throws out of run_once and leaves the
        // kept statements in use.
        note_schema_change();
        return result;
    }
    try {
        return run(statements.connection(), statements.prepared(sql));
    } catch (...) {
        rethrow_as_database_error(sql);
    }
}

}  // namespace

ResultSet run_query(soci::session& connection, const std::string& sql,
                    const std::vector<Value>& params) {
    return run_once(connection, sql, [&](soci::session& connection, soci::statement& statement) {
        return query_prepared(connection, statement, params);
    });
}

long long run_command(soci::session& connection, const std::string& sql,
                      const std::vector<Value>& params) {
    return run_once(connection, sql, [&](soci::session& connection, soci::statement& statement) {
        return command_prepared(connection, statement, params);
    });
}

ResultSet run_query(StatementCache& statements, const std::string& sql,
                    const std::vector<Value>& params) {
    return run_kept(statements, sql, [&](soci::session& connection, soci::statement& statement) {
        return query_prepared(connection, statement, params);
    });
}

long long run_command(StatementCache& statements, const std::string& sql,
                      const std::vector<Value>& params) {
    return run_kept(statements, sql, [&](soci::session& connection, soci::statement& statement) {
        return command_prepared(connection, statement, params);
    });
}

std::vector<ResultSet> run_queries(StatementCache& statements,
                                   const std::vector<QueryRun>& queries) {
    // Declared outside the try block because the handler reads it. It first counts the query being
    // prepared, then read_statements_rows sets it to the run that failed. If it equals the number
    // of queries, no single query is to blame and the error carries no SQL.
    std::size_t at = 0;
    try {
        std::vector<StatementRun> runs;
        for (; at < queries.size(); ++at)
            runs.push_back({&statements.prepared(queries[at].sql), &queries[at].params});
        // RunEnd can be neither copied nor moved, so a vector could not hold a growing number of
        // them; a deque adds at its end without moving elements. The guards go before the handler
        // is entered, so the statements are reset on failure too.
        std::deque<RunEnd> ends;
        for (const StatementRun& run : runs)
            ends.emplace_back(statements.connection(), *run.statement);
        return read_statements_rows(statements.connection(), runs, at);
    } catch (...) {
        rethrow_as_database_error(at < queries.size() ? queries[at].sql : std::string());
    }
}

}  // namespace teskar::api::db
