#pragma once

#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

extern const RecordSpec EmergencyCreate;  // body of POST /mobile/sos; {} is valid
extern const RecordSpec EmergencyAction;  // body of the acknowledge, resolve and cancel routes
extern const RecordSpec EmergencyOut;     // an emergency_events row

}  // namespace teskar::api::schemas
