#pragma once

#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

extern const RecordSpec SystemHealthOut;  // answer of GET /system/health
extern const RecordSpec BackupOut;        // one complete backup archive

}  // namespace teskar::api::schemas
