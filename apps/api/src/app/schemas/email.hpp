#pragma once

#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

extern const RecordSpec EmailSettingsUpdate;  // body of PUT /email/settings
extern const RecordSpec EmailSettingsOut;     // never the password, only where it comes from
extern const RecordSpec EmailTestRequest;     // body of POST /email/test
extern const RecordSpec GenericEmailLogOut;   // one row of GET /email/log

}  // namespace teskar::api::schemas
