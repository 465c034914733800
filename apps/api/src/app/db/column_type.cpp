#include "app/db/column_type.hpp"

namespace teskar::api::db {

std::string ddl_type(const ColumnType& type, Dialect dialect) {
    const bool sqlite = dialect == Dialect::Sqlite;
    switch (type.kind) {
        case ColumnKind::Integer:
            return sqlite ? "INTEGER" : "integer";
        case ColumnKind::Text:
            return (sqlite ? "VARCHAR(" : "varchar(") + std::to_string(type.length) + ")";
        case ColumnKind::LongText:
            return sqlite ? "TEXT" : "text";
        case ColumnKind::Float:
            return sqlite ? "FLOAT" : "double precision";
        case ColumnKind::Boolean:
            return sqlite ? "BOOLEAN" : "boolean";
        case ColumnKind::DateTime:
            return sqlite ? "DATETIME" : "timestamp without time zone";
        case ColumnKind::Json:
            return sqlite ? "JSON" : "json";
    }
    return {};
}

std::string select_expression(const std::string& quoted_column, const ColumnType& type,
                              Dialect dialect) {
    // The SQLite driver turns a DATETIME column into a broken-down time without the
    // microseconds. PostgreSQL's rows come as text, so a date-time or JSON column is
    // already in the form its cast would give, without the cast's cost per cell.
    const bool as_text = type.kind == ColumnKind::DateTime && dialect == Dialect::Sqlite;
    return as_text ? "CAST(" + quoted_column + " AS TEXT)" : quoted_column;
}

}  // namespace teskar::api::db
