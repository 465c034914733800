#pragma once

#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

extern const RecordSpec DispatchCreate;  // body of POST /dispatch
// Body of PATCH /dispatch/{dispatch_id}; only the fields sent are applied.
extern const RecordSpec DispatchUpdate;
// A dispatch_orders row plus the live escalation state of the answer.
extern const RecordSpec DispatchOut;
extern const RecordSpec DispatchEmailDeliveryOut;
extern const RecordSpec DispatchDetailOut;
extern const RecordSpec DispatchEscalationAcknowledge;
extern const RecordSpec DispatchEscalationSettingsUpdate;
extern const RecordSpec DispatchEscalationSettingsOut;
extern const RecordSpec DispatchEscalationSummary;
extern const RecordSpec DispatchAssignmentCheckOut;

}  // namespace teskar::api::schemas
