#pragma once

#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

// One audit_events row; nested in the detail answers.
extern const RecordSpec AuditEventOut;

}  // namespace teskar::api::schemas
