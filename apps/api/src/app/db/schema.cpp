/*
 * Generates the DDL of declared tables and runs the part a database lacks. create_tables reads the
 * names of existing tables and indexes from the database's catalog, then executes either a missing
 * table's full statements or an existing table's missing index statements, in one session
 * committed at the end. Generation and comparison must agree on index names, so both use
 * index_name.
 */
#include "app/db/schema.hpp"

#include "app/db/session.hpp"

namespace teskar::api::db {
namespace {

// The name is how an existing index is recognised, so it must stay stable: column email of table
// users gives ix_users_email, and a changed format would make create_index_statements build every
// declared index again under a new name.
std::string index_name(const TableInfo& table, const ColumnInfo& column) {
    return "ix_" + table.name + "_" + column.name;
}

std::string column_definition(const ColumnInfo& column, Dialect dialect) {
    // SERIAL replaces the declared type only on PostgreSQL, where it attaches the sequence that
    // assigns keys; SQLite keeps what ddl_type answers.
    const bool serial = column.autoincrement && dialect == Dialect::Postgresql;
    std::string text = quote_identifier(column.name) + " " +
                       (serial ? std::string("SERIAL") : ddl_type(column.type, dialect));
    if (!column.nullable) text += " NOT NULL";
    return text;
}

}  // namespace

std::vector<std::string> create_table_statements(const TableInfo& table, Dialect dialect) {
    std::string create = "CREATE TABLE " + quote_identifier(table.name) + " (\n";
    for (const ColumnInfo& column : table.columns)
        create += "  " + column_definition(column, dialect) + ",\n";
    create += "  PRIMARY KEY (" + quote_identifier(table.primary_key().name) + ")";
    for (const ColumnInfo& column : table.columns) {
        if (column.unique)
            create += ",\n  CONSTRAINT " +
                      quote_identifier("uq_" + table.name + "_" + column.name) + " UNIQUE (" +
                      quote_identifier(column.name) + ")";
        if (!column.references_table.empty())
            create += ",\n  CONSTRAINT " +
                      quote_identifier("fk_" + table.name + "_" + column.name) + " FOREIGN KEY (" +
                      quote_identifier(column.name) + ") REFERENCES " +
                      quote_identifier(column.references_table) + " (" +
                      quote_identifier(column.references_column) + ")";
    }
    create += "\n)";

    std::vector<std::string> statements{create};
    // The empty set counts no index as present, so each indexed column gets its statement, placed
    // after the table it needs.
    for (std::string& index : create_index_statements(table, {}))
        statements.push_back(std::move(index));
    return statements;
}

std::vector<std::string> create_index_statements(const TableInfo& table,
                                                 const std::set<std::string>& present) {
    std::vector<std::string> statements;
    for (const ColumnInfo& column : table.columns) {
        const std::string name = index_name(table, column);
        if (column.index && !present.count(name))
            statements.push_back("CREATE INDEX " + quote_identifier(name) + " ON " +
                                 quote_identifier(table.name) + " (" +
                                 quote_identifier(column.name) + ")");
    }
    return statements;
}

std::set<std::string> existing_indexes(Session& session) {
    const ResultSet result = session.select(
        session.dialect() == Dialect::Sqlite
            ? "SELECT name FROM sqlite_master WHERE type = 'index'"
            : "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()");
    std::set<std::string> names;
    for (const auto& row : result.rows) names.insert(read_text(row.at(0), "index name"));
    return names;
}

std::set<std::string> existing_tables(Session& session) {
    const ResultSet result = session.select(
        session.dialect() == Dialect::Sqlite ? "SELECT name FROM sqlite_master WHERE type = 'table'"
                                             : "SELECT table_name FROM information_schema.tables "
                                               "WHERE table_schema = current_schema()");
    std::set<std::string> names;
    for (const auto& row : result.rows) names.insert(read_text(row.at(0), "table name"));
    return names;
}

std::vector<std::string> existing_columns(Session& session, const std::string& table) {
    const ResultSet result = session.select(
        session.dialect() == Dialect::Sqlite
            ? "SELECT name FROM pragma_table_info(:table) ORDER BY cid"
            : "SELECT column_name FROM information_schema.columns WHERE table_schema = "
              "current_schema() AND table_name = :table ORDER BY ordinal_position",
        {Value{table}});
    std::vector<std::string> names;
    for (const auto& row : result.rows) names.push_back(read_text(row.at(0), "column name"));
    return names;
}

std::vector<std::string> create_tables(Engine& engine,
                                       const std::vector<const TableInfo*>& tables) {
    // The default Write mode makes SQLite take its write lock before the catalog is read, so no
    // other writer can create a table between the check and the CREATE.
    Session session(engine);
    // Both sets are read once and not updated below: a missing table listed twice in `tables`
    // would be created twice, and the second CREATE TABLE would fail.
    const std::set<std::string> present = existing_tables(session);
    const std::set<std::string> indexes = existing_indexes(session);
    std::vector<std::string> created;
    for (const TableInfo* table : tables) {
        if (present.count(table->name)) {
            // An index declared after the table was made (a later version's) is added.
            for (const std::string& statement : create_index_statements(*table, indexes))
                session.execute(statement);
            continue;
        }
        // A table with foreign keys must come after the tables it references in `tables`, since
        // PostgreSQL refuses a REFERENCES to a table that does not exist yet.
        for (const std::string& statement : create_table_statements(*table, engine.dialect()))
            session.execute(statement);
        created.push_back(table->name);
    }
    // A statement that throws skips this, and the session's destructor rolls back the tables and
    // indexes made so far.
    session.commit();
    return created;
}

}  // namespace teskar::api::db
