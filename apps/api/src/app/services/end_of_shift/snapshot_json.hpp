#pragma once

#include <string>

#include "app/json.hpp"
#include "app/services/end_of_shift/snapshot.hpp"

// A snapshot as JSON: the documents a submitted report stores, and the preview's answer.
namespace teskar::api::end_of_shift {

// The snapshot rows as stored: one object per row, keys in their order.
Json rows_json(const SnapshotRows& rows);
// The metrics map as stored, keys in their order.
Json metrics_json(const Metrics& metrics);

// The EndOfShiftPreviewOut text of `snapshot` (metrics, order_snapshot, roster_snapshot),
// byte for byte what the record writer makes of the stored documents.
std::string preview_answer_text(const Snapshot& snapshot);

}  // namespace teskar::api::end_of_shift
