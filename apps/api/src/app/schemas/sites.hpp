#pragma once

#include "app/schemas/field.hpp"

namespace teskar::api::schemas {

extern const RecordSpec SiteOut;     // a sites row
extern const RecordSpec SiteCreate;  // body of POST /sites
extern const RecordSpec SiteUpdate;  // body of PATCH /sites/{site_id}

}  // namespace teskar::api::schemas
