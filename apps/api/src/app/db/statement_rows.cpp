/*
 * Binds parameters, runs prepared statements and turns their results into Values, going past SOCI
 * to the SQLite and libpq interfaces beneath it. Three entry points at the end pick the driver
 * from the session's backend name. In both drivers a CellKind is worked out once per result column
 * and then decides how its cells are converted, so that rows look alike whichever database
 * answered. SQLite steps through a statement row by row, while PostgreSQL hands over a complete
 * result, or several in one pipeline. Statements arrive already prepared, and resetting them after
 * a single run is left to the caller.
 */
#include "app/db/statement_rows.hpp"

#include <libpq-fe.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace teskar::api::db {
namespace {

// How the cells of one result column are read.
enum class CellKind : unsigned char { Text, Integer, Real, Blob };

// A parameter as text, the form both drivers take it in when it is not a number.
std::string parameter_text(const Value& value) {
    // A null must be filtered out by the caller, as the final std::get<double> would throw on it.
    // SQLite binds strings and numbers directly and comes here for the rest; PostgreSQL comes here
    // for everything but nulls and strings.
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* moment = std::get_if<DateTime>(&value)) return to_storage_text(*moment);
    // Texts another program left in a row may not be UTF-8: stored as answers show them.
    if (const auto* json = std::get_if<Json>(&value))
        return json->dump(-1, ' ', false, Json::error_handler_t::replace);
    if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "1" : "0";
    char buffer[32];
    // Writes the shortest text that reads back as the same double, whatever the locale: 0.1
    // becomes "0.1". Such a text takes at most 24 characters, so the buffer cannot run out.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(value)).ptr;
    return std::string(buffer, end);
}

// --- SQLite ----------------------------------------------------------------------

// The declared column type as SOCI reads it: blanks dropped, cut at the first sign that
// is no letter or digit ("VARCHAR(80)" is "varchar"), lower case. Date-times, types it
// does not know (JSON) and expressions (no declared type) read as text.
CellKind declared_kind(const char* declared) {
    if (!declared) return CellKind::Text;
    static const std::unordered_map<std::string_view, CellKind> kinds = {
        {"blob", CellKind::Blob},
        {"decimal", CellKind::Real},
        {"double", CellKind::Real},
        {"doubleprecision", CellKind::Real},
        {"float", CellKind::Real},
        {"number", CellKind::Real},
        {"numeric", CellKind::Real},
        {"real", CellKind::Real},
        {"tinyint", CellKind::Integer},
        {"unsignedtinyint", CellKind::Integer},
        {"smallint", CellKind::Integer},
        {"int2", CellKind::Integer},
        {"unsignedsmallint", CellKind::Integer},
        {"boolean", CellKind::Integer},
        {"int", CellKind::Integer},
        {"integer", CellKind::Integer},
        {"mediumint", CellKind::Integer},
        {"int4", CellKind::Integer},
        {"unsignedint", CellKind::Integer},
        {"bigint", CellKind::Integer},
        {"int8", CellKind::Integer},
        {"unsignedbigint", CellKind::Integer},
    };
    char name[32];
    std::size_t length = 0;
    // "DOUBLE PRECISION" becomes "doubleprecision" and "NUMERIC(10,2)" becomes "numeric". The
    // length check keeps a longer name within the buffer; it is then looked up by its first 32
    // signs. The buffer has no terminator, hence the view with an explicit length.
    for (const char* c = declared; *c && length < sizeof name; ++c) {
        const auto sign = static_cast<unsigned char>(*c);
        if (std::isspace(sign)) continue;
        if (!std::isalnum(sign)) break;
        name[length++] = static_cast<char>(std::tolower(sign));
    }
    const auto found = kinds.find(std::string_view(name, length));
    return found == kinds.end() ? CellKind::Text : found->second;
}

// Borrows the raw handles behind a SOCI session and statement and owns neither. The casts are
// unchecked, so it may be built only after on_sqlite has answered true for the session.
struct SqliteStatement {
    sqlite_api::sqlite3* connection;
    sqlite_api::sqlite3_stmt* handle;

    SqliteStatement(soci::session& session, soci::statement& statement)
        : connection(static_cast<soci::sqlite3_session_backend*>(session.get_backend())->conn_),
          handle(static_cast<soci::sqlite3_statement_backend*>(statement.get_backend())->stmt_) {}

    [[noreturn]] void fail(const char* what, int code) const {
        throw soci::sqlite3_soci_error(
            std::string(what) + ": " + sqlite_api::sqlite3_errmsg(connection), code);
    }

    // Texts are bound in place: `params` outlives the run.
    void bind(const std::vector<Value>& params) const {
        using namespace sqlite_api;
        for (std::size_t i = 0; i < params.size(); ++i) {
            const Value& value = params[i];
            // SQLite numbers parameters from 1, so params[0] goes to position 1.
            const int position = static_cast<int>(i + 1);
            int code = SQLITE_OK;
            if (is_null_value(value)) {
                code = sqlite3_bind_null(handle, position);
            } else if (const auto* number = std::get_if<std::int64_t>(&value)) {
                code = sqlite3_bind_int64(handle, position, *number);
            } else if (const auto* flag = std::get_if<bool>(&value)) {
                code = sqlite3_bind_int64(handle, position, *flag ? 1 : 0);
            } else if (const auto* real = std::get_if<double>(&value)) {
                code = sqlite3_bind_double(handle, position, *real);
            } else if (const auto* text = std::get_if<std::string>(&value)) {
                code = sqlite3_bind_text(handle, position, text->data(),
                                         static_cast<int>(text->size()), SQLITE_STATIC);
            } else {
                // This text ends with the branch, before the statement runs, so SQLITE_TRANSIENT
                // makes SQLite take its own copy. SQLITE_STATIC, used for strings above, would
                // leave it reading freed memory.
                const std::string made = parameter_text(value);
                code = sqlite3_bind_text(handle, position, made.data(),
                                         static_cast<int>(made.size()), SQLITE_TRANSIENT);
            }
            if (code != SQLITE_OK) fail("failed to bind a parameter", code);
        }
    }

    // One step; false when the statement is done.
    bool step() const {
        const int code = sqlite_api::sqlite3_step(handle);
        if (code == SQLITE_ROW) return true;
        if (code == SQLITE_DONE) return false;
        fail("error running statement", code);
    }

    // Read through the column's value: one call that takes the connection's mutex per
    // cell, not one per type, length and bytes (the connection is held by one thread).
    Value cell(int column, CellKind kind) const {
        using namespace sqlite_api;
        sqlite3_value* value = sqlite3_column_value(handle, column);
        // Asked before any conversion, because reading a NULL as a number would give 0 and lose
        // the difference.
        if (sqlite3_value_type(value) == SQLITE_NULL) return Value{};
        // The kind follows the column's declaration, not what the row holds, as SQLite may store
        // any type in a column. It converts on reading: the text "12" in an INTEGER column comes
        // out as 12.
        switch (kind) {
            case CellKind::Integer:
                return Value{static_cast<std::int64_t>(sqlite3_value_int64(value))};
            case CellKind::Real:
                return Value{sqlite3_value_double(value)};
            case CellKind::Blob: {
                // SQLite gives a null pointer for a blob of length zero; both ends of the range
                // are then equal and the string is empty.
                const auto* bytes = static_cast<const char*>(sqlite3_value_blob(value));
                return Value{std::string(bytes, bytes + sqlite3_value_bytes(value))};
            }
            default: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
                // The length is asked after the text, since that call may convert the value: the
                // integer 42 in a text column becomes "42" and counts 2 bytes. Using the length
                // also keeps zero bytes inside a text.
                return Value{std::string(text, text + sqlite3_value_bytes(value))};
            }
        }
    }
};

ResultSet sqlite_rows(const SqliteStatement& statement, const std::vector<Value>& params) {
    statement.bind(params);
    const int count = sqlite_api::sqlite3_column_count(statement.handle);
    std::vector<CellKind> kinds(static_cast<std::size_t>(count));
    // The declared types belong to the statement, so they are looked up once here and not for each
    // row.
    for (int c = 0; c < count; ++c)
        kinds[c] = declared_kind(sqlite_api::sqlite3_column_decltype(statement.handle, c));
    ResultSet result;
    while (statement.step()) {
        // Column names are taken with the first row, so a query without rows leaves `columns`
        // empty, as postgres_result_rows does too.
        if (result.rows.empty())
            for (int c = 0; c < count; ++c)
                result.columns.emplace_back(sqlite_api::sqlite3_column_name(statement.handle, c));
        std::vector<Value>& cells = result.rows.emplace_back();
        cells.reserve(kinds.size());
        for (int c = 0; c < count; ++c) cells.push_back(statement.cell(c, kinds[c]));
    }
    return result;
}

long long sqlite_command(const SqliteStatement& statement, const std::vector<Value>& params) {
    statement.bind(params);
    // A statement has done all its work only when stepping reports the end; rows it returns on the
    // way, such as those of a RETURNING clause, are dropped.
    while (statement.step()) {
    }
    // SQLite keeps this count per connection, for the latest completed INSERT, UPDATE or DELETE,
    // so it is read before another statement can replace it.
    return sqlite_api::sqlite3_changes(statement.connection);
}

// --- PostgreSQL --------------------------------------------------------------------

// PostgreSQL's type identifiers (pg_type) SOCI reads as numbers; the rest is text.
CellKind postgres_kind(Oid type) {
    switch (type) {
        case 700:   // float4
        case 701:   // float8
        case 1700:  // numeric
            return CellKind::Real;
        // Arrives as "t" or "f", which postgres_cell turns into 1 or 0, so a boolean reads as an
        // integer on both databases.
        case 16:  // bool
        case 20:  // int8
        case 21:  // int2
        case 23:  // int4
        case 26:  // oid
            return CellKind::Integer;
        default:
            return CellKind::Text;
    }
}

using PgResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

PGconn* postgres_connection(soci::session& session) {
    return static_cast<soci::postgresql_session_backend*>(session.get_backend())->conn_;
}

// The statement's parameters as libpq takes them: every one as text, NULL as none.
class PostgresParams {
  public:
    // A string parameter is pointed to in place, so `params` must outlive this object. Other
    // values are written into texts_, which has its full size from the start: growing it later
    // could move short strings and leave the pointers in values_ dangling.
    explicit PostgresParams(const std::vector<Value>& params)
        : texts_(params.size()), values_(params.size(), nullptr) {
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (is_null_value(params[i])) continue;
            if (const auto* text = std::get_if<std::string>(&params[i])) {
                values_[i] = text->c_str();
                continue;
            }
            texts_[i] = parameter_text(params[i]);
            values_[i] = texts_[i].c_str();
        }
    }
    int count() const { return static_cast<int>(values_.size()); }
    const char* const* values() const { return values_.data(); }

  private:
    // Holds the texts made here; an entry stays empty where the parameter is null or already a
    // string.
    std::vector<std::string> texts_;
    std::vector<const char*> values_;
};

soci::postgresql_statement_backend& postgres_backend(soci::statement& statement) {
    return *static_cast<soci::postgresql_statement_backend*>(statement.get_backend());
}

// Without a result, as after a failed send or a lost connection, the message comes from the
// connection and there is no SQLSTATE; five blanks then fill its place. The message is copied into
// the exception before the caller's result is freed.
[[noreturn]] void throw_postgres_error(PGconn* connection, const PGresult* result) {
    const char* message = result ? PQresultErrorMessage(result) : PQerrorMessage(connection);
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    throw soci::postgresql_soci_error(std::string("Cannot execute query. ") + message,
                                      state ? state : "     ");
}

// The run's own result, or its error thrown.
PgResult checked(PGconn* connection, PgResult result) {
    // libpq returns no result at all when it could not send the command or ran out of memory; that
    // counts as a fatal error here.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) return result;
    throw_postgres_error(connection, result.get());
}

// Runs the statement, prepared on the server under SOCI's name (or as a one-time query
// when SOCI kept none), with every parameter as text.
PgResult postgres_run(soci::session& session, soci::statement& statement,
                      const std::vector<Value>& params) {
    PGconn* connection = postgres_connection(session);
    const auto& backend = postgres_backend(statement);
    const PostgresParams values(params);
    // No parameter types are given, so the server infers them from the statement. The final 0 asks
    // for results as text, the form postgres_cell parses.
    PgResult result(backend.statementName_.empty()
                        ? PQexecParams(connection, backend.query_.c_str(), values.count(), nullptr,
                                       values.values(), nullptr, nullptr, 0)
                        : PQexecPrepared(connection, backend.statementName_.c_str(), values.count(),
                                         values.values(), nullptr, nullptr, 0),
                    PQclear);
    return checked(connection, std::move(result));
}

Value postgres_cell(const char* text, int length, CellKind kind) {
    const char* end = text + length;
    if (kind == CellKind::Integer) {
        std::int64_t number = 0;
        const auto read = std::from_chars(text, end, number);
        // The whole cell must be a number: "12" gives 12, while a value with anything left over,
        // such as "12.5", goes on to the boolean check and then throws.
        if (read.ec == std::errc() && read.ptr == end) return Value{number};
        if (length == 1 && (*text == 't' || *text == 'f'))
            return Value{std::int64_t{*text == 't' ? 1 : 0}};
        throw soci::soci_error("Cannot convert data.");
    }
    if (kind == CellKind::Real) {
        double number = 0;
        const auto read = std::from_chars(text, end, number);
        // As for integers, a partly read cell is refused rather than cut short; "1.50" from a
        // numeric column gives 1.5, with the precision of a double.
        if (read.ec == std::errc() && read.ptr == end) return Value{number};
        throw soci::soci_error("Cannot convert data.");
    }
    return Value{std::string(text, end)};
}

ResultSet postgres_result_rows(const PGresult* result) {
    const int rows = PQntuples(result);
    const int count = PQnfields(result);
    std::vector<CellKind> kinds(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) kinds[c] = postgres_kind(PQftype(result, c));
    ResultSet answer;
    if (rows > 0)
        for (int c = 0; c < count; ++c) answer.columns.emplace_back(PQfname(result, c));
    // A command that returns no rows has neither tuples nor fields, so its answer is an empty
    // ResultSet and not an error.
    answer.rows.resize(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        std::vector<Value>& cells = answer.rows[r];
        cells.reserve(kinds.size());
        for (int c = 0; c < count; ++c) {
            // PQgetvalue gives an empty string for a NULL, so without this check it would pass for
            // an empty text, or throw in a numeric column.
            if (PQgetisnull(result, r, c)) {
                cells.emplace_back();
                continue;
            }
            cells.push_back(
                postgres_cell(PQgetvalue(result, r, c), PQgetlength(result, r, c), kinds[c]));
        }
    }
    return answer;
}

ResultSet postgres_rows(soci::session& session, soci::statement& statement,
                        const std::vector<Value>& params) {
    // The temporary result lives until the end of this statement, long enough for its cells to be
    // copied out before PQclear frees them.
    return postgres_result_rows(postgres_run(session, statement, params).get());
}

// The runs sent together in libpq's pipeline mode, then their answers read in order:
// one round trip. The connection leaves pipeline mode with every answer read, also when
// a run fails (those after it are not run: the server skips to the sync). Meant for a
// few statements of modest text: all of them are written before any answer is read.
std::vector<ResultSet> postgres_rows_together(soci::session& session,
                                              const std::vector<StatementRun>& runs,
                                              std::size_t& failed_run) {
    PGconn* connection = postgres_connection(session);
    if (PQenterPipelineMode(connection) != 1) throw_postgres_error(connection, nullptr);
    std::size_t sent = 0;
    for (; sent < runs.size(); ++sent) {
        const auto& backend = postgres_backend(*runs[sent].statement);
        // May end with each turn of the loop, since libpq copies the parameters into its send
        // buffer when the query is queued.
        const PostgresParams values(*runs[sent].params);
        const int queued =
            backend.statementName_.empty()
                ? PQsendQueryParams(connection, backend.query_.c_str(), values.count(), nullptr,
                                    values.values(), nullptr, nullptr, 0)
                : PQsendQueryPrepared(connection, backend.statementName_.c_str(), values.count(),
                                      values.values(), nullptr, nullptr, 0);
        // Stops at the first run that cannot be queued; those before it are still synced and their
        // answers read.
        if (queued != 1) break;
    }
    const bool synced = PQpipelineSync(connection) == 1;
    std::vector<ResultSet> answers;
    std::optional<PgResult> failure;
    // Names the first unsent run until an answer shows an earlier failure. With three runs all
    // sent it starts at 3, which stands for no run; if the second one fails it becomes 1.
    failed_run = sent;
    // Each run's answer ends with a null result; the sync's comes last.
    for (std::size_t run = 0; synced && run < sent; ++run) {
        PgResult result(PQgetResult(connection), PQclear);
        if (!result) break;  // the connection is lost
        while (PGresult* rest = PQgetResult(connection)) PQclear(rest);
        const ExecStatusType status = PQresultStatus(result.get());
        // After a failure the remaining runs answer only that they were skipped. Their results
        // still have to be read, but must not replace the first error, which is the one that
        // explains what went wrong.
        if (failure) continue;
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            answers.push_back(postgres_result_rows(result.get()));
            continue;
        }
        failed_run = run;
        failure.emplace(std::move(result));
    }
    if (synced)
        while (PGresult* rest = PQgetResult(connection)) {
            // The sync has a result of its own, with no null after it, so its status is what ends
            // the loop. It is noted before PQclear frees the result.
            const bool sync = PQresultStatus(rest) == PGRES_PIPELINE_SYNC;
            PQclear(rest);
            if (sync) break;
        }
    // Leaving succeeds only when no answers are pending, hence the reading above. It comes before
    // the throws below, so that a failed run does not keep the connection in pipeline mode.
    const bool left = PQexitPipelineMode(connection) == 1;
    // A run's own error goes first, as it carries the server's message and SQLSTATE. Fewer answers
    // than runs without such an error means that sending or reading broke off, and then only the
    // connection can say why.
    if (failure) throw_postgres_error(connection, failure->get());
    if (answers.size() != runs.size() || !left) throw_postgres_error(connection, nullptr);
    return answers;
}

long long postgres_command(soci::session& session, soci::statement& statement,
                           const std::vector<Value>& params) {
    const PgResult run = postgres_run(session, statement, params);
    // PQcmdTuples gives the count as text, "3" after a DELETE of three rows, and an empty text for
    // commands without a count, which reads as 0.
    return std::atoll(PQcmdTuples(run.get()));
}

// The one test that picks the driver; any other backend name is handled as PostgreSQL.
bool on_sqlite(soci::session& session) { return session.get_backend_name() == "sqlite3"; }

}  // namespace

ResultSet read_statement_rows(soci::session& connection, soci::statement& statement,
                              const std::vector<Value>& params) {
    if (on_sqlite(connection)) return sqlite_rows(SqliteStatement(connection, statement), params);
    return postgres_rows(connection, statement, params);
}

std::vector<ResultSet> read_statements_rows(soci::session& connection,
                                            const std::vector<StatementRun>& runs,
                                            std::size_t& failed_run) {
    if (!on_sqlite(connection)) return postgres_rows_together(connection, runs, failed_run);
    std::vector<ResultSet> answers;
    // The caller's variable is the loop counter itself, so when a run throws it already holds that
    // run's index; after a full pass it equals runs.size().
    for (failed_run = 0; failed_run < runs.size(); ++failed_run) {
        const StatementRun& run = runs[failed_run];
        const SqliteStatement statement(connection, *run.statement);
        answers.push_back(sqlite_rows(statement, *run.params));
        // Ready for a later run of the same statement in this group.
        sqlite_api::sqlite3_reset(statement.handle);
    }
    return answers;
}

long long run_statement_command(soci::session& connection, soci::statement& statement,
                                const std::vector<Value>& params) {
    if (on_sqlite(connection))
        return sqlite_command(SqliteStatement(connection, statement), params);
    return postgres_command(connection, statement, params);
}

}  // namespace teskar::api::db
