#include "app/schemas/system.hpp"

#include <filesystem>
#include <string>

#include "app/db/session.hpp"
#include "app/http/parameters.hpp"
#include "app/routers/routers.hpp"
#include "app/security/current_user.hpp"
#include "app/services/audit.hpp"
#include "app/services/backups.hpp"
#include "app/services/database_target.hpp"
#include "app/services/system_health.hpp"

namespace teskar::api::routers {
namespace {

constexpr int kDefaultBackupLimit = 50;
constexpr int kMaxBackupLimit = 500;

// Roles of this family, `ADMIN_ROLES`: the settings editors.
constexpr roles::RoleGroup ADMIN_ROLES = roles::kSettingsEditors;

}  // namespace

void mount_system_routes(http::RouteTable& routes, const Settings& settings) {
    http::RouteGroup system(routes, std::string(kApiPrefix) + "/system", "system");

    system.get("/health", {"System health report", nullptr, &schemas::SystemHealthOut},
               [&settings](http::Request& request) {
                   db::Session session;
                   require_user(request, session, ADMIN_ROLES);
                   return http::Reply::json(system_health_report(session, settings));
               });

    system.get("/backups", {"List complete backups", nullptr, &schemas::BackupOut, true},
               [&settings](http::Request& request) {
                   db::Session session;
                   require_user(request, session, ADMIN_ROLES);
                   session.rollback();
                   const auto limit = static_cast<std::size_t>(http::integer_query(
                       request, "limit", kDefaultBackupLimit, 1, kMaxBackupLimit));
                   const auto folder = settings.backup_storage_path();
                   std::filesystem::create_directories(folder);
                   Json answer = Json::array();
                   for (const auto& backup : list_backups(folder, limit))
                       answer.push_back(backup_json(backup));
                   return http::Reply::json(answer);
               });

    system.post("/backups", {"Create a complete backup", nullptr, &schemas::BackupOut, false, 201},
                [&settings](http::Request& request) {
                    db::Session session;
                    const User user = require_user(request, session, ADMIN_ROLES);
                    // The copy may take minutes: hold no database lock meanwhile.
                    session.rollback();
                    const std::string backend = backend_name(session.dialect());
                    const BackupInfo backup = create_backup({backend,
                                                             settings.database_url,
                                                             settings.backup_storage_path(),
                                                             settings.report_storage_path(),
                                                             user.username,
                                                             {}});
                    audit(session, {"system", backup.filename, user.username,
                                    std::string(audit_action::kCompleteBackupCreated), "", "", "",
                                    backup_audit_note(backend)});
                    session.commit();
                    return http::Reply::json(backup_json(backup), 201);
                });

    system.get("/backups/{filename}", {"Download a complete backup"},
               [&settings](http::Request& request) {
                   db::Session session;
                   require_user(request, session, ADMIN_ROLES);
                   session.rollback();
                   const std::string filename = request.path_param("filename");
                   const auto folder = settings.backup_storage_path();
                   std::filesystem::create_directories(folder);
                   return http::Reply::download(resolve_backup_download(folder, filename),
                                                "application/zip", filename);
               });
}

}  // namespace teskar::api::routers
