#pragma once

#include <vector>

#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

extern const RecordSpec OfficerStatusUpdate;  // body of PATCH /officers/status/{username}
extern const RecordSpec OfficerStatusOut;     // an officer_statuses row

// The fields of OfficerStatusOut followed by `extra`, for answers that extend it.
std::vector<Field> officer_status_fields(std::vector<Field> extra = {});

}  // namespace teskar::api::schemas
