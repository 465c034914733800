#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/config/settings.hpp"
#include "app/datetime.hpp"
#include "app/db/session.hpp"
#include "app/platform/space_reserve.hpp"
#include "app/services/email/email_admin_service.hpp"

namespace teskar::api {

// What the health report `SystemHealthOut` tells.
struct SystemHealth {
    struct Database {
        bool ok = false;
        std::string backend;
        std::string location;
    };
    struct Storage {
        std::string path;
        bool exists = false;
        bool writable = false;
    };
    struct Backups {
        std::string path;
        bool writable = false;
        std::size_t count = 0;
    };
    struct Email {
        bool enabled = false;
        bool host_configured = false;
        bool sender_configured = false;
        std::string password_source;
    };

    DateTime generated_at;
    Database database;
    Storage storage;
    Backups backups;
    Email email;
    // Rows of the main tables under their report keys, in the report's order; none when
    // the database could not be read.
    std::vector<std::pair<std::string, std::optional<long long>>> counts;
    std::vector<std::string> warnings;  // none: status "ok", else "warning"
};

// The health report computed afresh at `now`: database round trip, evidence and backup
// folders (created when missing), the disks they lie on (the space reserve made whole
// first when there is room), e-mail readiness, row counts of the main tables, and the
// warnings found. A failing database check is a warning and leaves the counts empty.
// Throws when a folder cannot be created.
SystemHealth system_health_report(db::Session& session, const EmailSources& sources,
                                  SpaceReserve& reserve, DateTime now);

}  // namespace teskar::api
