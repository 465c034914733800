#pragma once

#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

// Body of PUT /preferences/me: a full replacement, left-out fields take their defaults.
extern const RecordSpec UserPreferenceUpdate;
extern const RecordSpec UserPreferenceOut;

}  // namespace teskar::api::schemas
