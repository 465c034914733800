/*
 * Takes a snapshot of how the desktop program reaches its API and turns it into JSON for the web
 * interface. desktop_context reads the connection settings, resolves the data directory, picks the
 * API address by mode, derives the realtime address from it with realtime_url and then probes the
 * port. No snapshot is kept here, so each successful call probes again.
 */
#include "lib/desktop_context.h"

#include "lib/connection_config.h"
#include "lib/constants.h"
#include "lib/data_directory.h"
#include "lib/port_watch.h"

namespace teskar::desktop {

std::string realtime_url(std::string_view api_url) {
    std::string url(api_url);
    if (url.starts_with("https://")) {
        url.replace(0, 8, "wss://");
    } else if (url.starts_with("http://")) {
        url.replace(0, 7, "ws://");
    }
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url + "/ws/operations";
}

Result<DesktopContext> desktop_context(DesktopApp& app) {
    const DesktopConnectionConfig config = read_connection_config(app);
    auto data_directory = resolve_data_directory(app);
    if (!data_directory) return make_error(data_directory.error());

    DesktopContext context;
    context.version = kDesktopVersion;
    context.connection_mode = config.connection_mode;
    context.api_url = config.connection_mode == kStandaloneMode ? std::string(kStandaloneApiUrl)
                                                                : config.site_server_url;
    context.ws_url = realtime_url(context.api_url);
    context.site_server_url = config.site_server_url;
    context.data_directory = path_to_text_lossy(data_directory.value());
    context.config_path = path_to_text_lossy(data_directory.value() / kConnectionConfigName);
    // Probes the local port whatever the mode is, so with a site server this flag still describes
    // the local machine.
    context.api_running = probe_api_port(app);
    context.configuration_locked = config.configuration_locked;
    return context;
}

nlohmann::ordered_json serialize_desktop_context(const DesktopContext& context) {
    // ordered_json keeps insertion order, so the order of these assignments is the order of the
    // keys in the output.
    nlohmann::ordered_json json;
    json["version"] = context.version;
    json["connection_mode"] = context.connection_mode;
    json["api_url"] = context.api_url;
    json["ws_url"] = context.ws_url;
    json["site_server_url"] = context.site_server_url;
    json["data_directory"] = context.data_directory;
    json["config_path"] = context.config_path;
    json["api_running"] = context.api_running;
    json["configuration_locked"] = context.configuration_locked;
    return json;
}

}  // namespace teskar::desktop
