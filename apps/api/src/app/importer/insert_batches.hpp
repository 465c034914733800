#pragma once

#include <cstddef>
#include <vector>

#include "app/db/session.hpp"
#include "app/db/table.hpp"

namespace teskar::api::importer {

// Rows waiting to be inserted, several to one statement (INSERT … VALUES (…), (…), …):
// the large files would otherwise cost one statement per row. Rows reach the database
// at flush(), or earlier when many wait, so nothing may look for them before flush().
class InsertBatches {
  public:
    explicit InsertBatches(db::Session& session) : session_(&session) {}

    // Takes the row's values now, as Session::add would insert them (unset default-now
    // date-times stamped, a database-assigned key left out).
    template <class Row>
    void add(Row& row) {
        const auto& table = Row::table();
        Pending& pending = pending_for(table.info());
        const DateTime now = utc_now();
        for (std::size_t i = 0; i < table.columns().size(); ++i) {
            const db::ColumnInfo& column = table.columns()[i];
            if (column.autoincrement) continue;
            if (column.default_now) table.access(i).stamp(row, now, true);
            pending.values.push_back(table.access(i).get(row));
        }
        if (pending.values.size() >= kMaxWaitingValues) write(pending);
    }

    // Inserts every waiting row, table by table in the order the tables were first added.
    void flush();

  private:
    struct Pending {
        const db::TableInfo* table;
        std::vector<std::size_t> columns;  // all but a database-assigned key
        std::vector<db::Value> values;     // row after row
    };

    static constexpr std::size_t kMaxWaitingValues = 20000;

    Pending& pending_for(const db::TableInfo& table);
    void write(Pending& pending);

    db::Session* session_;
    std::vector<Pending> pending_;
};

}  // namespace teskar::api::importer
