#include "app/application.hpp"

#include <filesystem>
#include <stdexcept>

#include "app/db/runtime_schema.hpp"
#include "app/db/schema.hpp"
#include "app/docs/docs_routes.hpp"
#include "app/http/server.hpp"
#include "app/probe_routes.hpp"
#include "app/realtime/manager.hpp"
#include "app/realtime/operations_socket.hpp"
#include "app/realtime/socket_auth.hpp"
#include "app/routers/routers.hpp"

namespace teskar::api {
namespace {

// Evidence files of up to five uploads of max_upload_mb each, plus form overhead.
std::size_t max_body_bytes(const Settings& settings) {
    constexpr std::size_t kMebibyte = 1024 * 1024;
    return (static_cast<std::size_t>(std::max(settings.max_upload_mb, 1)) * 5 + 1) * kMebibyte;
}

}  // namespace

Application::Application(const Settings& settings) : settings_(settings) {
    if (settings.jwt_secret.empty())
        throw std::runtime_error(
            "No token signing key: set JWT_SECRET in the environment or in .env.");
    mount_probe_routes(routes_, settings_);
    routers::mount_auth_routes(routes_, settings_);
    routers::mount_dashboard_routes(routes_, settings_);
    routers::mount_reports_routes(routes_, settings_);
    routers::mount_dispatch_routes(routes_, settings_);
    routers::mount_gps_routes(routes_, settings_);
    routers::mount_mobile_routes(routes_, settings_);
    routers::mount_roster_routes(routes_, settings_);
    routers::mount_end_of_shift_routes(routes_, settings_);
    routers::mount_operations_routes(routes_, settings_);
    routers::mount_admin_routes(routes_, settings_);
    routers::mount_settings_routes(routes_, settings_);
    routers::mount_system_routes(routes_, settings_);
    realtime::mount_operations_socket(routes_, realtime::manager(),
                                      realtime::authenticate_socket_token);
    if (settings_.docs_enabled) docs::mount_docs_routes(routes_, settings_);
}

void Application::run_startup_hook() const {
    db::create_missing_tables();
    db::ensure_runtime_schema();
    std::filesystem::create_directories(settings_.report_storage_path());
    std::filesystem::create_directories(settings_.backup_storage_path());
}

void Application::serve(std::uint16_t port, const std::function<void()>& on_listening) const {
    http::ServerOptions options;
    options.port = port;
    options.max_body_bytes = max_body_bytes(settings_);
    options.trusted_hosts = settings_.trusted_host_list();
    options.cors_origins = settings_.cors_origin_list();
    http::serve(routes_, options, on_listening);
}

}  // namespace teskar::api
