#pragma once

#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

extern const RecordSpec EndOfShiftPreviewRequest;  // body of POST /end-of-shift/preview
extern const RecordSpec EndOfShiftCreate;          // body of POST /end-of-shift
extern const RecordSpec EndOfShiftReview;          // body of PATCH /end-of-shift/{report_id}/review
// An end_of_shift_reports row; its snapshot rows' date-times are rewritten when written.
extern const RecordSpec EndOfShiftOut;
extern const RecordSpec EndOfShiftEmailDeliveryOut;
extern const RecordSpec EndOfShiftDetailOut;
extern const RecordSpec EndOfShiftPreviewOut;

}  // namespace teskar::api::schemas
