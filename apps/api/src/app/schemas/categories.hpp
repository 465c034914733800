#pragma once

#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

extern const RecordSpec CategoryOut;     // a category_definitions row
extern const RecordSpec CategoryCreate;  // body of POST /categories
extern const RecordSpec CategoryUpdate;  // body of PATCH /categories/{category_id}

}  // namespace teskar::api::schemas
