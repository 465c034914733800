/*
 * Provides one case-folding SQL function under the same name on both databases. On SQLite it is a
 * C callback around fold_case, registered for each connection; on PostgreSQL it is an SQL function
 * stored in the schema, created after a catalog lookup. case_folded builds the call text that
 * queries and indexes use on either.
 */
#include "app/db/case_fold_sql.hpp"

#include <sqlite3.h>

#include "app/case_fold.hpp"
#include "app/db/errors.hpp"
#include "app/db/session.hpp"

namespace teskar::api::db {
namespace {

constexpr const char* kCollation = "teskar_unicode_case";

// No exception may leave a function SQLite calls.
void fold_value(sqlite3_context* context, int, sqlite3_value** arguments) {
    // NULL stays NULL, as STRICT makes it on PostgreSQL.
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) return sqlite3_result_null(context);
    const unsigned char* text = sqlite3_value_text(arguments[0]);
    if (!text) return sqlite3_result_error_nomem(context);
    try {
        // The bytes are counted after sqlite3_value_text, which may convert the value to UTF-8
        // first; the count then fits that text.
        const std::string folded =
            fold_case({reinterpret_cast<const char*>(text),
                       static_cast<std::size_t>(sqlite3_value_bytes(arguments[0]))});
        // SQLITE_TRANSIENT makes SQLite copy the text before `folded` is destroyed.
        sqlite3_result_text64(context, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
}

// Whether `catalog` (pg_collation, pg_proc: columns named `prefix` + "name" and
// + "namespace") holds `name` in the current schema.
bool in_current_schema(Session& session, const std::string& catalog, const std::string& prefix,
                       const char* name) {
    // `catalog` and `prefix` become part of the SQL, so they must be fixed names from the code;
    // "pro" gives proname and pronamespace. Only `name` is bound.
    const std::string sql = "SELECT count(*) FROM " + catalog + " WHERE " + prefix +
                            "name = :name AND " + prefix +
                            "namespace = (SELECT oid FROM pg_namespace WHERE nspname = "
                            "current_schema())";
    return session.scalar<std::int64_t>(sql, {Value{std::string(name)}}).value_or(0) > 0;
}

}  // namespace

std::string case_folded(const std::string& expression) {
    return std::string(kCaseFoldFunction) + "(" + expression + ")";
}

void register_case_fold(sqlite3* connection) {
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    if (sqlite3_create_function_v2(connection, kCaseFoldFunction, 1, kFlags, nullptr, fold_value,
                                   nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DatabaseError(std::string("Cannot register ") + kCaseFoldFunction + ": " +
                            sqlite3_errmsg(connection));
}

void ensure_case_fold_function(Session& session) {
    // The collation comes first because the function's body names it. That body uppercases before
    // it lowercases, so letters that share a capital meet: both ς and σ end as σ.
    if (!in_current_schema(session, "pg_collation", "coll", kCollation))
        session.execute(std::string("CREATE COLLATION ") + kCollation +
                        " (provider = libc, locale = 'C.UTF-8')");
    // A body of the standard form is bound when made, not by the caller's search_path.
    if (!in_current_schema(session, "pg_proc", "pro", kCaseFoldFunction))
        session.execute(std::string("CREATE FUNCTION ") + kCaseFoldFunction +
                        "(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE RETURN "
                        "lower(upper($1 COLLATE " +
                        kCollation + "))");
}

}  // namespace teskar::api::db
