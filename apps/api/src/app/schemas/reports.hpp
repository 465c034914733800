#pragma once

#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

extern const RecordSpec ReportCreate;      // body of POST /reports
extern const RecordSpec ReportUpdate;      // body of PATCH /reports/{report_id}
extern const RecordSpec ReportOut;         // a reports row; `due_date` without zone
extern const RecordSpec EvidenceOut;       // a report_photos row
extern const RecordSpec EvidenceUpload;    // multipart body of POST /reports/{report_id}/evidence
extern const RecordSpec FollowUpCreate;    // body of POST /reports/{report_id}/follow-ups
extern const RecordSpec FollowUpOut;       // a report_follow_ups row; `due_date` without zone
extern const RecordSpec EmailDeliveryOut;  // an email_deliveries row
extern const RecordSpec ReportDetailOut;

}  // namespace teskar::api::schemas
