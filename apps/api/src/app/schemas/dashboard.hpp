#pragma once

#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

extern const RecordSpec DashboardSummary;  // answer of GET /dashboard/summary
extern const RecordSpec InboxCounts;
extern const RecordSpec InboxItem;
extern const RecordSpec OperationsInboxOut;  // answer of GET /operations/inbox

}  // namespace teskar::api::schemas
