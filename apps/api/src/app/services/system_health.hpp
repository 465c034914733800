#pragma once

#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/settings.hpp"

namespace teskar::api {

// The health report `SystemHealthOut` of the installation, computed afresh: database
// round trip, evidence and backup folders (created when missing), e-mail readiness,
// row counts of the main tables, and the warnings found. A failing database check is
// a warning and leaves the counts null. Throws when a folder cannot be created.
Json system_health_report(db::Session& session, const Settings& settings);

}  // namespace teskar::api
