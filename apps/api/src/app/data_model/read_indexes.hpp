#pragma once

namespace teskar::api::db {
class Engine;
}

namespace teskar::api::data_model {

// Indexes the service adds over several columns for its own frequent reads: the dispatch
// and report lists' whole orders (newest `created_at` / `submitted_at`, equal times by
// key), so that a page reads its first rows in order instead of sorting the rows of equal
// times or every row, and the active orders' status with `last_updated`, which the
// escalation skip check reads on every list without touching the rows. Creates each one missing, in
// one transaction, on both databases; existing databases get them at the next start.
void ensure_read_indexes(db::Engine& engine);

}  // namespace teskar::api::data_model
