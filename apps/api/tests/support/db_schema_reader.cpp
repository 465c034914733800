/*
 * Asks a live database how it has stored a table and brings the answers of SQLite and PostgreSQL
 * into the same structures. The three readers of columns, indexes and foreign keys choose their
 * SQL by the session's dialect and bind the table name as :t. For indexes and foreign keys both
 * queries select the same fields in the same order, so one loop converts either result. The dump
 * is for SQLite alone: it writes the schema first and then reads the rows of the tables found
 * there.
 */
#include "support/db_schema_reader.hpp"

namespace teskar::test {

using api::db::Dialect;
using api::db::read_integer;
using api::db::read_text;
using api::db::Value;

std::vector<StoredColumn> stored_columns(api::db::Session& session, const std::string& table) {
    std::vector<StoredColumn> columns;
    if (session.dialect() == Dialect::Sqlite) {
        const auto result = session.select(
            "SELECT name, type, \"notnull\", pk FROM pragma_table_info(:t) ORDER BY cid",
            {Value{table}});
        // SQLite reports notnull as 1 for a NOT NULL column, so nullable is its inverse. pk is the
        // column's position in the primary key counted from 1, or 0 outside it: in a key over two
        // columns they report 1 and 2, and both count as primary_key.
        for (const auto& row : result.rows)
            columns.push_back({read_text(row[0], "name"), read_text(row[1], "type"),
                               read_integer(row[2], "notnull") == 0,
                               read_integer(row[3], "pk") != 0});
        return columns;
    }
    // The subquery yields 0 for a column outside the primary key. It matches schema and table as
    // well as the constraint name, because PostgreSQL lets two tables use the same constraint
    // name. COALESCE gives types without a length a 0, so the length can be read as an integer.
    const auto result = session.select(
        "SELECT c.column_name, c.data_type, COALESCE(c.character_maximum_length, 0), "
        "c.is_nullable, "
        "(SELECT COUNT(*) FROM information_schema.table_constraints k "
        " JOIN information_schema.key_column_usage u ON u.constraint_name = k.constraint_name "
        "  AND u.table_schema = k.table_schema AND u.table_name = k.table_name "
        " WHERE k.constraint_type = 'PRIMARY KEY' AND k.table_schema = c.table_schema "
        "  AND k.table_name = c.table_name AND u.column_name = c.column_name) "
        "FROM information_schema.columns c WHERE c.table_schema = current_schema() "
        "AND c.table_name = :t ORDER BY c.ordinal_position",
        {Value{table}});
    for (const auto& row : result.rows) {
        std::string type = read_text(row[1], "type");
        // A length of 0 means the type has none: "integer" stays as it is, while "character
        // varying" with length 32 becomes "character varying(32)".
        if (const auto length = read_integer(row[2], "length"))
            type += "(" + std::to_string(length) + ")";
        columns.push_back({read_text(row[0], "name"), type, read_text(row[3], "nullable") == "YES",
                           read_integer(row[4], "pk") != 0});
    }
    return columns;
}

std::vector<StoredIndex> stored_indexes(api::db::Session& session, const std::string& table) {
    // Both queries keep indexes with exactly one column. In SQLite an expression has a NULL column
    // name and is filtered out; in PostgreSQL its indkey entry is 0, which matches no attnum, so
    // the join drops it. indkey counts from 0. Neither query sorts, so callers must not rely on
    // the order.
    const auto result =
        session.dialect() == Dialect::Sqlite
            ? session.select(
                  "SELECT ii.name, il.\"unique\" FROM pragma_index_list(:t) AS il, "
                  "pragma_index_info(il.name) AS ii WHERE il.origin <> 'pk' "
                  "AND (SELECT COUNT(*) FROM pragma_index_info(il.name)) = 1 "
                  "AND ii.name IS NOT NULL",
                  {Value{table}})
            : session.select(
                  "SELECT a.attname, CASE WHEN ix.indisunique THEN 1 ELSE 0 END FROM pg_class t "
                  "JOIN pg_namespace n ON n.oid = t.relnamespace AND n.nspname = current_schema() "
                  "JOIN pg_index ix ON ix.indrelid = t.oid AND NOT ix.indisprimary AND ix.indnatts "
                  "= 1 "
                  "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = ix.indkey[0] "
                  "WHERE t.relname = :t",
                  {Value{table}});
    std::vector<StoredIndex> indexes;
    for (const auto& row : result.rows)
        indexes.push_back({read_text(row[0], "column"), read_integer(row[1], "unique") != 0});
    return indexes;
}

std::map<std::string, std::string> stored_foreign_keys(api::db::Session& session,
                                                       const std::string& table) {
    // conkey and confkey are ordinary PostgreSQL arrays and start at 1, unlike indkey in the index
    // query, so [1] is the first column of the key.
    const auto result =
        session.dialect() == Dialect::Sqlite
            ? session.select("SELECT \"from\", \"table\", \"to\" FROM pragma_foreign_key_list(:t)",
                             {Value{table}})
            : session.select(
                  "SELECT a.attname, f.relname, af.attname FROM pg_constraint c "
                  "JOIN pg_class t ON t.oid = c.conrelid "
                  "JOIN pg_namespace n ON n.oid = t.relnamespace AND n.nspname = current_schema() "
                  "JOIN pg_class f ON f.oid = c.confrelid "
                  "JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = c.conkey[1] "
                  "JOIN pg_attribute af ON af.attrelid = c.confrelid AND af.attnum = c.confkey[1] "
                  "WHERE c.contype = 'f' AND t.relname = :t",
                  {Value{table}});
    std::map<std::string, std::string> keys;
    // A row of "site", "sites", "id" is stored as keys["site"] = "sites.id". A column with two
    // foreign keys keeps the one read last.
    for (const auto& row : result.rows)
        keys[read_text(row[0], "from")] =
            read_text(row[1], "table") + "." + read_text(row[2], "to");
    return keys;
}

std::string sqlite_dump(api::db::Session& session) {
    std::string dump;
    // SQLite stores no SQL for the indexes it creates itself for constraints; COALESCE turns that
    // NULL into an empty text. The sort makes the dump independent of the order in which objects
    // were created.
    const auto schema = session.select(
        "SELECT type, name, COALESCE(sql, '') FROM sqlite_master ORDER BY type, name");
    std::vector<std::string> tables;
    for (const auto& row : schema.rows) {
        dump += read_text(row[0], "type") + " " + read_text(row[1], "name") + ": " +
                read_text(row[2], "sql") + "\n";
        if (read_text(row[0], "type") == "table") tables.push_back(read_text(row[1], "name"));
    }
    for (const std::string& table : tables) {
        // Builds one SQL expression that yields a whole row as text: columns a and b give quote(a)
        // || ',' || quote(b), with the names quoted as identifiers. quote() writes a NULL cell as
        // the word NULL; a bare NULL would make the whole concatenation NULL.
        std::string cells;
        const auto columns =
            session.select("SELECT name FROM pragma_table_info(:t) ORDER BY cid", {Value{table}});
        for (const auto& column : columns.rows) {
            if (!cells.empty()) cells += " || ',' || ";
            cells += "quote(" + api::db::quote_identifier(read_text(column[0], "name")) + ")";
        }
        // Ordered by the row's text: some tables (the search index's) have no rowid.
        const auto rows = session.select("SELECT " + cells + " FROM " +
                                         api::db::quote_identifier(table) + " ORDER BY 1");
        for (const auto& row : rows.rows) dump += table + ": " + read_text(row[0], "row") + "\n";
    }
    return dump;
}

}  // namespace teskar::test
