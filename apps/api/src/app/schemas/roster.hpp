#pragma once

#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

extern const RecordSpec PostCreate;          // body of POST /posts
extern const RecordSpec PostUpdate;          // body of PATCH /posts/{post_id}
extern const RecordSpec PostOut;             // a posts row
extern const RecordSpec ShiftCreate;         // body of POST /roster
extern const RecordSpec ShiftBulkCreate;     // body of POST /roster/bulk
extern const RecordSpec ShiftCommandUpdate;  // body of PATCH /roster/{shift_id}
extern const RecordSpec RosterAction;        // body of check-in and check-out
extern const RecordSpec RosterCallOff;       // body of call-off: RosterAction with its reason
extern const RecordSpec RosterCopyDay;       // body of POST /roster/copy-day
extern const RecordSpec ShiftOut;            // a shifts row with its derived state
extern const RecordSpec RosterCoverageOut;
extern const RecordSpec RosterAlertSummary;
extern const RecordSpec RosterSummary;
extern const RecordSpec ShiftDetailOut;
extern const RecordSpec RosterSettingsUpdate;
extern const RecordSpec RosterSettingsOut;

}  // namespace teskar::api::schemas
