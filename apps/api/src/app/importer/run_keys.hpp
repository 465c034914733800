#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "app/db/session.hpp"
#include "app/db/sql_text.hpp"

namespace teskar::api::importer {

// The keys of one keyed table during a run: those stored before it and those it added.
class RunKeys {
  public:
    RunKeys() = default;
    explicit RunKeys(std::unordered_set<std::string> stored) : keys_(std::move(stored)) {}

    // Every key of `member`'s column stored now.
    template <class Row, class M>
    static RunKeys load(db::Session& session, M Row::*member) {
        const auto& table = Row::table();
        const std::string sql = "SELECT " +
                                db::quote_identifier(table.columns()[table.index_of(member)].name) +
                                " FROM " + db::quote_identifier(table.name());
        std::unordered_set<std::string> keys;
        for (const auto& cells : session.select(sql).rows)
            keys.insert(db::read_text(cells.at(0), table.name()));
        return RunKeys(std::move(keys));
    }

    bool contains(const std::string& key) const { return keys_.contains(key); }

    // Whether a record with `key`, read at `place` ("line 4", "entry 2") of `file`, is to
    // be added: false when the key is stored, true for a new key (then counted as
    // stored). Throws ImportError when the file gave the key to a record already added.
    bool admit(const std::string& key, const std::string& file, const std::string& place);

  private:
    std::unordered_set<std::string> keys_;
    std::unordered_map<std::string, std::string> added_at_;
};

}  // namespace teskar::api::importer
