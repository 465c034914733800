#pragma once

#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

extern const RecordSpec OfficerStatusUpdate;  // body of PATCH /officers/status/{username}
extern const RecordSpec OfficerStatusOut;     // an officer_statuses row

}  // namespace teskar::api::schemas
