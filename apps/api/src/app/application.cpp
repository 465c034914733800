/*
 * Builds the route table from the shared context, prepares the database and disk, then hands table
 * and context to the HTTP server. Constructing an Application only registers routes; the startup
 * hook does the slow work that can fail. The hook must finish before serve, because handlers rely
 * on the tables and folders it makes.
 */
#include "app/application.hpp"

#include <filesystem>

#include "app/config/settings.hpp"
#include "app/data_model/runtime_schema.hpp"
#include "app/db/engine.hpp"
#include "app/docs/docs_routes.hpp"
#include "app/http/server.hpp"
#include "app/logging.hpp"
#include "app/platform/space_reserve.hpp"
#include "app/probe_routes.hpp"
#include "app/realtime/manager.hpp"
#include "app/realtime/operations_socket.hpp"
#include "app/realtime/socket_auth.hpp"
#include "app/routers/routers.hpp"
#include "app/services/backup/backups.hpp"
#include "app/services/reports/evidence_leftovers.hpp"

namespace teskar::api {
namespace {

// Five evidence files of max_upload_mb each, plus the form around them.
std::uint64_t upload_body_bytes(const Settings& settings) {
    constexpr std::uint64_t kMebibyte = http::BodyLimits::kMebibyte;
    // A zero or negative setting counts as 1. For example, 10 gives (10 * 5 + 1) = 51 MiB, and 0
    // gives 6 MiB. The cast comes before the multiplication, so large settings are computed in 64
    // bits.
    return (static_cast<std::uint64_t>(std::max(settings.max_upload_mb, 1)) * 5 + 1) * kMebibyte;
}

}  // namespace

Application::Application(const AppContext& app) : app_(app) {
    mount_probe_routes(routes_, app.settings);
    routers::mount_auth_routes(routes_);
    routers::mount_dashboard_routes(routes_);
    routers::mount_reports_routes(routes_);
    routers::mount_dispatch_routes(routes_);
    routers::mount_gps_routes(routes_);
    routers::mount_mobile_routes(routes_);
    routers::mount_roster_routes(routes_);
    routers::mount_end_of_shift_routes(routes_);
    routers::mount_operations_routes(routes_);
    routers::mount_admin_routes(routes_);
    routers::mount_settings_routes(routes_);
    routers::mount_system_routes(routes_);
    realtime::mount_operations_socket(
        routes_, app.realtime,
        [&app](const std::string& token) {
            // The lambda holds the context by reference and runs long after this constructor
            // returns, when a socket presents its token.
            return realtime::authenticate_socket_token(app, token);
        },
        app.clock);
    if (app.settings.docs_enabled) docs::mount_docs_routes(routes_, app.settings);
}

void Application::run_startup_hook() const {
    // The schema comes first, since the evidence sweep below works through this same engine.
    data_model::ensure_runtime_schema(app_.engine);
    std::filesystem::create_directories(app_.settings.report_storage_path());
    std::filesystem::create_directories(app_.settings.backup_storage_path());
    // A backup cut short (the process killed) leaves a whole database copy behind.
    remove_backup_leftovers(app_.settings.backup_storage_path());
    // A process killed between writing evidence and committing its row leaves the file.
    if (const std::size_t removed =
            reports::remove_evidence_leftovers(app_.engine, app_.settings.report_storage_path()))
        get_logger("teskar.storage")
            ->info("Removed {} evidence file(s) that no record names", removed);
    // Made last, once the leftovers have given their room back.
    SpaceReserve& reserve = app_.space_reserve;
    // The order of the tests matters: a disabled reserve is never restored, and what is still owed
    // is asked only after restore() has tried and returned 0.
    if (reserve.enabled() && reserve.restore() == 0 && reserve.owed() > 0)
        get_logger("teskar.storage")
            ->warn("Not enough free space for the space reserve {}", reserve.file().string());
}

void Application::serve(std::uint16_t port, const std::function<void()>& on_listening) const {
    http::ServerOptions options;
    options.port = port;
    // Only the upload limit is derived from settings here; the other body limits keep the defaults
    // of ServerOptions.
    options.body_limits.upload = upload_body_bytes(app_.settings);
    options.trusted_hosts = app_.settings.trusted_host_list();
    options.cors_origins = app_.settings.cors_origin_list();
    http::serve(routes_, app_, options, on_listening);
}

}  // namespace teskar::api
