#pragma once

#include "app/json.hpp"

namespace teskar::api::schemas {
struct RecordSpec;
}

namespace teskar::api::docs {

// Adds the JSON Schema of `spec` (and of the records it nests) to `components` under
// their names, and answers the reference "#/components/schemas/<name>".
Json record_schema_ref(const schemas::RecordSpec& spec, Json& components);

}  // namespace teskar::api::docs
