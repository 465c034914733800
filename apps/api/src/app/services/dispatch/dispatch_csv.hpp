#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/models/dispatch_order.hpp"

// The dispatch history file of GET /dispatch/export/csv.
namespace teskar::api::dispatch {

inline constexpr std::string_view kCsvFilename = "TESKAR_dispatch_history.csv";
inline constexpr std::string_view kCsvContentType = "text/csv; charset=utf-8";

// UTF-8 with a byte-order mark, a header row of the 26 column names and one row per
// order, CR LF after each: fields as stored, date-times "2025-03-01 14:05:09" (with
// ".ffffff" when the fraction is not zero, empty when unset), the e-mail recipients
// joined by "; ", the stored escalation level; no acknowledgement note.
std::string build_dispatch_csv(const std::vector<DispatchOrder>& orders);

}  // namespace teskar::api::dispatch
