/*
 * Compares a fixed list of indexes with those in the database and creates the absent ones,
 * committing them together.
 */
#include "app/data_model/read_indexes.hpp"

#include "app/db/schema.hpp"
#include "app/db/session.hpp"

namespace teskar::api::data_model {
namespace {

struct ReadIndex {
    const char* name;
    const char* table;
    const char* columns;
};

// Column order matters: `status` leads so that rows of one status lie together, sorted by
// `last_updated`.
constexpr ReadIndex kReadIndexes[] = {
    {"ix_dispatch_orders_created_at_dispatch_id", "dispatch_orders", "created_at, dispatch_id"},
    {"ix_dispatch_orders_status_last_updated", "dispatch_orders", "status, last_updated"},
    {"ix_reports_submitted_at_report_id", "reports", "submitted_at, report_id"},
};

}  // namespace

void ensure_read_indexes(db::Engine& engine) {
    db::Session session(engine);
    const std::set<std::string> present = db::existing_indexes(session);
    // Only the name is compared, so changed columns under an existing name are not applied.
    for (const ReadIndex& index : kReadIndexes)
        if (!present.count(index.name))
            session.execute(std::string("CREATE INDEX ") + index.name + " ON " + index.table +
                            " (" + index.columns + ")");
    session.commit();
}

}  // namespace teskar::api::data_model
