/*
 * Creates the case-insensitive unique indexes and retires the ones they replace, reporting the
 * rows that stand in the way. `ensure_name_indexes` reads the existing indexes once, then handles
 * each entry of `name_indexes` in its own session, so duplicates in one table do not undo the work
 * on another. When creation hits duplicates it rolls back and `log_twins` lists them from
 * `twin_rows`. The index, the grouping and the join all use db::case_folded, so the rows logged
 * are the ones the index refuses.
 */
#include "app/data_model/name_indexes.hpp"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/db/case_fold_sql.hpp"
#include "app/db/errors.hpp"
#include "app/db/schema.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/logging.hpp"
#include "app/text.hpp"

namespace teskar::api::data_model {
namespace {

// `name` and `replaced` are looked up among the database's existing indexes, so changing `name`
// makes the next run build a new index.
struct NameIndex {
    const char* name;
    // The index of earlier versions over lower(), which folds only ASCII on SQLite:
    // dropped once this one is made.
    const char* replaced;
    const char* table;
    std::vector<std::string> columns;
    const char* records;  // what a log line calls the table's rows
};

const std::vector<NameIndex>& name_indexes() {
    static const std::vector<NameIndex> all = {
        {"ux_sites_name_case_fold", "ux_sites_name_folded", "sites", {"name"}, "Sites"},
        {"ux_category_definitions_pair_case_fold",
         "ux_category_definitions_pair_folded",
         "category_definitions",
         {"category", "subcategory"},
         "Category definitions"},
    };
    return all;
}

// `piece(column, key)` for each column of the index (`key` names its folded form in a
// query: k0, k1, …), joined by `separator`.
std::string each_column(const NameIndex& index,
                        const std::function<std::string(const std::string&, std::string)>& piece,
                        const char* separator) {
    std::string text;
    // For category and subcategory the pieces receive k0 and k1, and the separator goes before
    // each piece but the first.
    for (std::size_t i = 0; i < index.columns.size(); ++i)
        text += (i ? separator : "") + piece(index.columns[i], "k" + std::to_string(i));
    return text;
}

std::string folded_columns(const NameIndex& index) {
    return each_column(
        index,
        [](const std::string& column, const std::string&) { return db::case_folded(column); },
        ", ");
}

// Every row whose folded names another row shares: id, the names, then the folded
// names; twins next to each other.
db::ResultSet twin_rows(db::Session& session, const NameIndex& index) {
    // `piece` is taken by value as a generic parameter so that each lambda below can be passed
    // directly and converted to std::function in `each_column`.
    const auto with = [&](const char* separator, auto piece) {
        return each_column(index, piece, separator);
    };
    const std::string names =
        with(", ", [](const std::string& column, const std::string&) { return "t." + column; });
    const std::string keys = with(", ", [](const std::string& column, const std::string& key) {
        return db::case_folded(column) + " AS " + key;
    });
    const std::string joined = with(" AND ", [](const std::string& column, const std::string& key) {
        return db::case_folded("t." + column) + " = twins." + key;
    });
    const std::string order =
        with(", ", [](const std::string&, const std::string& key) { return "twins." + key; });
    // The inner query keeps one row per folded name held by more than one record; joining back on
    // k0, k1 recovers the individual rows. Ordering by the keys first is what lets `log_twins`
    // detect a group's end by a change of key.
    return session.select("SELECT t.id, " + names + ", " + order + " FROM " + index.table +
                          " AS t JOIN (SELECT " + keys + " FROM " + index.table + " GROUP BY " +
                          folded_columns(index) + " HAVING count(*) > 1) AS twins ON " + joined +
                          " ORDER BY " + order + ", t.id");
}

// One line per group of twins, naming each row by id and names.
void log_twins(db::Session& session, const NameIndex& index) {
    const auto log = get_logger("teskar.db");
    const std::size_t count = index.columns.size();
    std::string group, last_key;
    // Logs the collected group and empties it; the early return covers the call made before the
    // first row has been collected.
    const auto report = [&] {
        if (group.empty()) return;
        log->warn(
            "{} differ only in letter case: {}. Rename all but one: until then the unique "
            "index {} is not made, and two such names created at the same moment may both be "
            "stored",
            index.records, group, index.name);
        group.clear();
    };
    for (const auto& row : twin_rows(session, index).rows) {
        std::string names, key;
        for (std::size_t i = 0; i < count; ++i) {
            // Columns are the id, then `count` names, then `count` folded names: with two columns,
            // names are at 1 and 2 and keys at 3 and 4. Dumping as JSON quotes and escapes the
            // name for the log line.
            names += (i ? " / " : "") + Json(excerpt(db::read_text(row.at(1 + i), "name"))).dump();
            // The line feed keeps the parts apart, so the pairs "a", "bc" and "ab", "c" do not
            // build the same key.
            key += db::read_text(row.at(1 + count + i), "folded name") + '\n';
        }
        if (key != last_key) report();
        last_key = key;
        group += (group.empty() ? "#" : ", #") + std::to_string(db::read_integer(row.at(0), "id")) +
                 " " + names;
    }
    // No key change follows the last row, so its group is written here.
    report();
}

}  // namespace

void ensure_name_indexes(db::Engine& engine) {
    std::set<std::string> present;
    {
        // Committed before the loop because the index expressions on PostgreSQL need the fold
        // function, and each index is made in a later transaction.
        db::Session session(engine);
        if (engine.dialect() == db::Dialect::Postgresql) db::ensure_case_fold_function(session);
        present = db::existing_indexes(session);
        session.commit();
    }
    for (const NameIndex& index : name_indexes()) {
        const bool made = present.count(index.name) > 0;
        // An index that exists while its predecessor does too still goes on, to drop the old one.
        if (made && !present.count(index.replaced)) continue;
        db::Session session(engine);
        try {
            if (!made)
                session.execute(std::string("CREATE UNIQUE INDEX ") + index.name + " ON " +
                                index.table + " (" + folded_columns(index) + ")");
            // Dropping in the same transaction as the creation means a failed creation leaves the
            // older index in force.
            if (present.count(index.replaced))
                session.execute(std::string("DROP INDEX ") + index.replaced);
            session.commit();
        } catch (const db::IntegrityError&) {
            // The rollback must come first: PostgreSQL rejects further queries in a failed
            // transaction, and `log_twins` reuses this session. Other errors are not caught here
            // and end the whole run.
            session.rollback();
            log_twins(session, index);
        }
    }
}

}  // namespace teskar::api::data_model
