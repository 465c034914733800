#pragma once

#include <vector>

#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

extern const RecordSpec EmailSettingsUpdate;  // body of PUT /email/settings
extern const RecordSpec EmailSettingsOut;     // never the password, only where it comes from
extern const RecordSpec EmailTestRequest;     // body of POST /email/test
extern const RecordSpec GenericEmailLogOut;   // one row of GET /email/log

// The fields of an answer about one e-mail delivery: `key` (which record it was for),
// the attempt and its outcome, then `rest`.
std::vector<Field> delivery_fields(std::vector<Field> key, std::vector<Field> rest = {});

}  // namespace teskar::api::schemas
