/*
 * Looks up each of the two rows by user name and adds it only when absent, so a user who has one
 * gets just the other.
 */
#include "app/services/accounts/field_records.hpp"

#include "app/models/gps.hpp"
#include "app/models/officer_status.hpp"
#include "app/security/roles.hpp"

namespace teskar::api {

void ensure_field_records(db::Session& session, const std::string& username, std::string_view role,
                          std::string_view initial_status) {
    if (!roles::in_group(role, roles::kFieldRoles)) return;
    if (!session.get<OfficerStatus>(username)) {
        OfficerStatus status;
        status.username = username;
        // Used for a new row only; an existing status stays as it is.
        status.status = initial_status;
        session.add(status);
    }
    if (!session.get<GPSLocation>(username)) {
        GPSLocation location;
        location.username = username;
        location.sharing_enabled = false;
        location.device_state = "Waiting";
        session.add(location);
    }
}

}  // namespace teskar::api
