/*
 * Reports system health and lists, creates and downloads complete backups, all for the settings
 * editors. The health report reads through the request's session under a Read transaction. The
 * three backup routes are declared with no transaction because they work on files; creating a
 * backup switches the session to Write only at the end, to record the audit entry. Listing and
 * downloading reach the files through backup_folder, which makes sure the folder exists.
 */
#include "app/schemas/system.hpp"

#include <filesystem>
#include <string>

#include "app/config/settings.hpp"
#include "app/http/route_context.hpp"
#include "app/routers/routers.hpp"
#include "app/services/audit.hpp"
#include "app/services/backup/backups.hpp"
#include "app/services/backup/database_target.hpp"
#include "app/services/system/system_health.hpp"
#include "app/services/system/system_version.hpp"

namespace teskar::api::routers {
namespace {

using http::Access;
using http::Method;
using http::RouteContext;
using http::Transaction;

// Used both for the download's reply and for the file types its route declares, so the two cannot
// drift apart.
constexpr const char* kZipType = "application/zip";
// Applies when the query names no limit; the route accepts 1 to kMaxBackupLimit.
constexpr int kDefaultBackupLimit = 50;
constexpr int kMaxBackupLimit = 500;

// The settings editors: this family's `ADMIN_ROLES`.
constexpr roles::RoleGroup kAdminRoles = roles::kSettingsEditors;

// Creating the folder first lets a listing work before any backup was made. create_directories
// accepts a folder that already exists and throws when it cannot create one.
std::filesystem::path backup_folder(const RouteContext& ctx) {
    const auto folder = ctx.app.settings.backup_storage_path();
    std::filesystem::create_directories(folder);
    return folder;
}

// The overall status depends on the warnings alone: one warning turns it to "warning", while
// database.status is set separately from database.ok.
Json health_answer(const SystemHealth& health) {
    Json counts = Json::object();
    // A count without a value becomes null, not 0, so a reader can tell "not known" from "none".
    for (const auto& [key, count] : health.counts) counts[key] = count ? Json(*count) : Json();
    return {{"status", health.warnings.empty() ? "ok" : "warning"},
            {"version", system::kVersion},
            {"generated_at", to_api_text(health.generated_at)},
            {"database",
             {{"status", health.database.ok ? "ok" : "error"},
              {"backend", health.database.backend},
              {"location", health.database.location}}},
            {"storage",
             {{"path", health.storage.path},
              {"exists", health.storage.exists},
              {"writable", health.storage.writable}}},
            {"backups",
             {{"path", health.backups.path},
              {"writable", health.backups.writable},
              {"count", health.backups.count}}},
            {"email",
             {{"enabled", health.email.enabled},
              {"host_configured", health.email.host_configured},
              {"sender_configured", health.email.sender_configured},
              {"password_source", health.email.password_source}}},
            {"counts", counts},
            {"warnings", health.warnings}};
}

http::Answer health(RouteContext& ctx) {
    return health_answer(system_health_report(ctx.session, {ctx.app.settings, ctx.app.vault},
                                              ctx.app.space_reserve, ctx.now()));
}

// The limit is at least 1 by the route's query rule, so the cast to size_t cannot wrap.
http::Answer list_backup_files(RouteContext& ctx) {
    Json answer = Json::array();
    const auto limit = static_cast<std::size_t>(ctx.query().integer("limit"));
    for (const auto& backup : list_backups(backup_folder(ctx), limit))
        answer.push_back(backup_json(backup));
    return answer;
}

// The copy may take minutes: no transaction is open meanwhile.
http::Answer create(RouteContext& ctx) {
    const Settings& settings = ctx.app.settings;
    // Taken from the live session's dialect, and used for both the backup and its audit note so
    // that they name the same backend.
    const std::string backend = backend_name(ctx.session.dialect());
    // The fields are positional: backend, database URL, backup folder, report folder, user name,
    // and a last one left at its default. The two folders are easy to swap by mistake.
    const BackupInfo backup = create_backup({backend,
                                             settings.database_url,
                                             settings.backup_storage_path(),
                                             settings.report_storage_path(),
                                             ctx.user().username,
                                             {}});
    // The route opens no transaction, so the audit entry needs one now. Switching before
    // create_backup would hold a write transaction during the whole copy. The backup is already
    // made here, and nothing in this handler removes it if the audit write fails.
    ctx.session.switch_mode(db::TransactionMode::Write);
    audit(ctx.session, {std::string(audit_entity::kSystem), backup.filename, ctx.user().username,
                        std::string(audit_action::kCompleteBackupCreated), "", "", "",
                        backup_audit_note(backend)});
    return backup_json(backup);
}

// The requested name is turned into a path by resolve_backup_download, which can refuse it as
// NotFound; the name itself is used only to label the attachment.
http::Answer download(RouteContext& ctx) {
    const std::string filename = ctx.path("filename");
    return http::Reply::attachment(resolve_backup_download(backup_folder(ctx), filename), kZipType,
                                   filename, http::FilenameForm::Quoted);
}

}  // namespace

void mount_system_routes(http::RouteTable& routes) {
    // This family adds its own segment, so "/health" is served as /api/v1/system/health. The
    // std::string is needed because two C strings cannot be joined with +.
    http::RouteFamily system(routes, std::string(kApiPrefix) + "/system", "system");
    system.add({
        {.method = Method::Get,
         .path = "/health",
         .summary = "System health report",
         .access = Access::roles(kAdminRoles),
         .transaction = Transaction::Read,
         .handler = health,
         .answer = &schemas::SystemHealthOut},
        {.method = Method::Get,
         .path = "/backups",
         .summary = "List complete backups",
         .access = Access::roles(kAdminRoles),
         .transaction = Transaction::None,
         .handler = list_backup_files,
         .query = {http::integer_param("limit", kDefaultBackupLimit, 1, kMaxBackupLimit)},
         .answer = &schemas::BackupOut,
         .answer_is_list = true},
        {.method = Method::Post,
         .path = "/backups",
         .summary = "Create a complete backup",
         .access = Access::roles(kAdminRoles),
         .transaction = Transaction::None,
         .handler = create,
         .answer = &schemas::BackupOut,
         .status = 201,
         .refusals = {Refusal::Failed, Refusal::NotImplemented, Refusal::TimedOut}},
        {.method = Method::Get,
         .path = "/backups/{filename}",
         .summary = "Download a complete backup",
         .access = Access::roles(kAdminRoles),
         .transaction = Transaction::None,
         .handler = download,
         .refusals = {Refusal::NotFound},
         .file_types = {kZipType}},
    });
}

}  // namespace teskar::api::routers
