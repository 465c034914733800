#include "app/probe_routes.hpp"

namespace teskar::api {

void mount_probe_routes(http::RouteTable& routes, const Settings& settings) {
    http::RouteGroup root(routes, "", "health");
    // Liveness only: answers from the settings, touches neither database nor disk.
    root.get("/health", "Liveness probe", [&settings](http::Request&) {
        return http::Reply::json(
            {{"status", "ok"}, {"service", settings.app_name}, {"version", settings.app_version}});
    });
}

}  // namespace teskar::api
