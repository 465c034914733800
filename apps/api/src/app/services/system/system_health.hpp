#pragma once

#include "app/config/settings.hpp"
#include "app/db/session.hpp"
#include "app/json.hpp"
#include "app/platform/space_reserve.hpp"
#include "app/services/email/email_admin_service.hpp"

namespace teskar::api {

// The source of the health report `SystemHealthOut`, computed afresh at `now`: database
// round trip, evidence and backup folders (created when missing), the disks they lie on
// (the space reserve made whole first when there is room), e-mail readiness, row counts
// of the main tables, and the warnings found. A failing database check is a warning and
// leaves the counts null. Throws when a folder cannot be created.
Json system_health_report(db::Session& session, const EmailSources& sources, SpaceReserve& reserve,
                          DateTime now);

}  // namespace teskar::api
