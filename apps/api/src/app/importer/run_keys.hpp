#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "app/db/case_fold_sql.hpp"
#include "app/db/session.hpp"
#include "app/db/sql_text.hpp"

namespace teskar::api::importer {

// `text` folded as the database folds it (db::case_folded), the fold its unique indexes
// over names compare.
std::string database_fold(db::Session& session, const std::string& text);

// The keys of one keyed table during a run: those stored before it and those it added.
class RunKeys {
  public:
    RunKeys() = default;

    // Every key of `member`'s column stored now.
    template <class Row, class M>
    static RunKeys load(db::Session& session, M Row::*member) {
        return RunKeys(stored_keys<Row>(session, column_of(member)));
    }
    // The same for a column unique without regard to letter case (site names): keys are
    // compared as database_fold gives them, so a case twin of a key counts as that key.
    template <class Row, class M>
    static RunKeys load_folded(db::Session& session, M Row::*member) {
        RunKeys keys(stored_keys<Row>(session, db::case_folded(column_of(member))));
        keys.folding_ = &session;
        return keys;
    }

    bool contains(const std::string& key) const { return keys_.contains(compared(key)); }

    // Whether a record with `key`, read at `place` ("line 4", "entry 2") of `file`, is to
    // be added: false when the key is stored, true for a new key (then counted as
    // stored). Throws ImportError when the file gave the key to a record already added.
    bool admit(const std::string& key, const std::string& file, const std::string& place);

  private:
    explicit RunKeys(std::unordered_set<std::string> stored) : keys_(std::move(stored)) {}

    template <class Row, class M>
    static std::string column_of(M Row::*member) {
        const auto& table = Row::table();
        return db::quote_identifier(table.columns()[table.index_of(member)].name);
    }
    // The texts `selected` (a column, or an expression of one) of every stored row.
    template <class Row>
    static std::unordered_set<std::string> stored_keys(db::Session& session,
                                                       const std::string& selected) {
        const auto& table = Row::table();
        std::unordered_set<std::string> keys;
        for (const auto& cells :
             session.select("SELECT " + selected + " FROM " + db::quote_identifier(table.name()))
                 .rows)
            keys.insert(db::read_text(cells.at(0), table.name()));
        return keys;
    }

    std::string compared(const std::string& key) const {
        return folding_ ? database_fold(*folding_, key) : key;
    }

    db::Session* folding_ = nullptr;  // set when keys are compared folded
    std::unordered_set<std::string> keys_;
    std::unordered_map<std::string, std::string> added_at_;
};

}  // namespace teskar::api::importer
