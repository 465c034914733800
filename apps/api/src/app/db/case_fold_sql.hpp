#pragma once

#include <string>

struct sqlite3;

namespace teskar::api::db {

class Session;

// The SQL function teskar_case_fold(text) folds letter case as fold_case does
// (app/case_fold.hpp), on both databases, so that a unique index over it and the rules'
// own check compare names alike: SQLite's lower() knows only ASCII, and PostgreSQL's
// depends on the database's locale.
inline constexpr const char* kCaseFoldFunction = "teskar_case_fold";

// `expression` folded: "teskar_case_fold(expression)".
std::string case_folded(const std::string& expression);

// SQLite: registers the function on one connection, as deterministic and innocuous, so
// that indexes may use it. Every connection that writes a table indexed over it needs
// it (without, SQLite refuses such writes); Engine registers it on each of its own.
// Throws DatabaseError.
void register_case_fold(sqlite3* connection);

// PostgreSQL: creates the function, and the collation it folds with (libc C.UTF-8, the
// tables fold_case reads), in the current schema where they are missing. Their
// definitions never change: an index over the function stays valid.
void ensure_case_fold_function(Session& session);

}  // namespace teskar::api::db
