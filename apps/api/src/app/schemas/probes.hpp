#pragma once

#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

extern const RecordSpec HealthOut;        // GET /health
extern const RecordSpec ReadinessChecks;  // the two checks of GET /ready
// GET /ready when ready, and the `detail` of its 503 when not.
extern const RecordSpec ReadinessOut;

}  // namespace teskar::api::schemas
