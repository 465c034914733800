#include "app/data_model/report_search_index.hpp"

#include <functional>

#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/logging.hpp"

namespace teskar::api::data_model {
namespace {

std::string column_name(std::string Report::*member) {
    return Report::table().columns()[Report::table().index_of(member)].name;
}

// `piece(name)` for each searched column, joined by `separator`.
std::string each_column(const std::function<std::string(const std::string&)>& piece,
                        const std::string& separator) {
    std::string text;
    for (const auto member : kSearchedReportColumns) {
        if (!text.empty()) text += separator;
        text += piece(column_name(member));
    }
    return text;
}

std::string prefixed_columns(const std::string& prefix) {
    return each_column([&](const std::string& name) { return prefix + name; }, ", ");
}

// The index rows of the report `row` ("old" or "new" inside a trigger): removed, or
// added under its key.
std::string remove_entry(const std::string& row) {
    return "INSERT INTO report_search (report_search, rowid, " + prefixed_columns("") +
           ") SELECT 'delete', id, " + prefixed_columns(row + ".") +
           " FROM report_search_keys WHERE report_id = " + row + ".report_id;\n";
}
std::string add_entry(const std::string& row) {
    return "INSERT INTO report_search (rowid, " + prefixed_columns("") + ") SELECT id, " +
           prefixed_columns(row + ".") + " FROM report_search_keys WHERE report_id = " + row +
           ".report_id;\n";
}

// A new key is the highest; it carries the newest submission among itself and every
// lower key, which lets a search in key order stop early.
const char* const kAddKey =
    "INSERT INTO report_search_keys (report_id, newest_submitted_at) VALUES (new.report_id, "
    "max(coalesce((SELECT newest_submitted_at FROM report_search_keys ORDER BY id DESC LIMIT "
    "1), new.submitted_at), new.submitted_at));\n";
const char* const kRemoveKey = "DELETE FROM report_search_keys WHERE report_id = old.report_id;\n";

std::vector<std::string> sqlite_statements() {
    const std::string columns = prefixed_columns("");
    const std::string texts_changed = each_column(
        [](const std::string& name) { return "old." + name + " IS NOT new." + name; }, " OR ");
    return {
        // No declared type: the newest submission keeps the stored value as it is, so it
        // compares exactly as the column sorts.
        "CREATE TABLE report_search_keys (id INTEGER PRIMARY KEY, report_id VARCHAR(80) NOT "
        "NULL UNIQUE, newest_submitted_at)",
        "CREATE VIEW report_search_source AS SELECT k.id AS id, " + prefixed_columns("r.") +
            " FROM report_search_keys AS k JOIN reports AS r ON r.report_id = k.report_id",
        "CREATE VIRTUAL TABLE report_search USING fts5(" + columns +
            ", content='report_search_source', content_rowid='id', columnsize=0, "
            "tokenize='trigram')",
        // Keys in submission order, so each one's newest submission is its own.
        "INSERT INTO report_search_keys (report_id, newest_submitted_at) SELECT report_id, "
        "submitted_at FROM reports ORDER BY submitted_at, report_id",
        "INSERT INTO report_search (report_search) VALUES ('rebuild')",
        "CREATE TRIGGER report_search_after_insert AFTER INSERT ON reports BEGIN\n" +
            std::string(kAddKey) + add_entry("new") + "END",
        "CREATE TRIGGER report_search_after_delete AFTER DELETE ON reports BEGIN\n" +
            remove_entry("old") + kRemoveKey + "END",
        // Texts changed in place keep their key (and so their place in key order).
        "CREATE TRIGGER report_search_after_text_update AFTER UPDATE OF " + columns +
            " ON reports WHEN old.report_id IS new.report_id AND old.submitted_at IS "
            "new.submitted_at AND (" +
            texts_changed + ") BEGIN\n" + remove_entry("old") + add_entry("new") + "END",
        "CREATE TRIGGER report_search_after_key_update AFTER UPDATE OF report_id, submitted_at "
        "ON reports WHEN old.report_id IS NOT new.report_id OR old.submitted_at IS NOT "
        "new.submitted_at BEGIN\n" +
            remove_entry("old") + kRemoveKey + kAddKey + add_entry("new") + "END",
    };
}

const std::vector<std::string> kTriggers = {
    "report_search_after_insert", "report_search_after_delete", "report_search_after_text_update",
    "report_search_after_key_update"};

// Whatever is left of an index that lost a part (its triggers go when `reports` is
// dropped and made again) is removed and the index made anew.
void ensure_sqlite_index(db::Engine& engine) {
    db::Session session(engine);
    std::string names = "'report_search', 'report_search_keys', 'report_search_source'";
    for (const std::string& trigger : kTriggers) names += ", '" + trigger + "'";
    const auto present = session.scalar<std::int64_t>(
        "SELECT count(*) FROM sqlite_master WHERE name IN (" + names + ")");
    if (present == static_cast<std::int64_t>(3 + kTriggers.size())) return;
    for (const std::string& trigger : kTriggers)
        session.execute("DROP TRIGGER IF EXISTS " + trigger);
    session.execute("DROP VIEW IF EXISTS report_search_source");
    session.execute("DROP TABLE IF EXISTS report_search");
    session.execute("DROP TABLE IF EXISTS report_search_keys");
    for (const std::string& statement : sqlite_statements()) session.execute(statement);
    session.commit();
}

void ensure_postgresql_index(db::Engine& engine) {
    db::Session session(engine);
    try {
        // A trusted extension: the database's owner may create it. Every search reads
        // the index's list of entries not yet merged in: kept short (64 kB).
        // Looked up first: IF NOT EXISTS would print a notice at every start.
        if (session.scalar<std::int64_t>(
                "SELECT count(*) FROM pg_extension WHERE extname = 'pg_trgm'") == 0)
            session.execute("CREATE EXTENSION pg_trgm");
        if (!db::existing_indexes(session).count("ix_reports_search"))
            session.execute("CREATE INDEX ix_reports_search ON reports USING gin ((" +
                            report_search_text_expression() +
                            ") gin_trgm_ops) WITH (gin_pending_list_limit = 64)");
        session.commit();
    } catch (const std::exception& error) {
        session.rollback();
        get_logger("teskar.db")
            ->warn("Report search index not created, searches read the whole table: {}",
                   error.what());
    }
}

}  // namespace

std::vector<std::string> report_search_tables(db::Dialect dialect) {
    if (dialect != db::Dialect::Sqlite) return {};
    return {"report_search_keys", "report_search", "report_search_data", "report_search_idx",
            "report_search_config"};
}

std::string report_search_text_expression() {
    return "lower(" +
           each_column([](const std::string& name) { return db::quote_identifier(name); },
                       " || E'\\n' || ") +
           ")";
}

void ensure_report_search_index(db::Engine& engine) {
    if (engine.dialect() == db::Dialect::Sqlite)
        ensure_sqlite_index(engine);
    else
        ensure_postgresql_index(engine);
}

}  // namespace teskar::api::data_model
