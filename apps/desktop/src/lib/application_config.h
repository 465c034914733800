#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "platform/window_host.h"

namespace teskar::desktop {

struct ProductIdentity {
    std::string name;
    std::string version;
    std::string identifier;
    std::string package_name;
    std::string description;
};

// Directives in their order, each with its sources.
struct ContentSecurityPolicy {
    std::vector<std::pair<std::string, std::vector<std::string>>> directives;

    // The policy string; `extra_script_sources` are appended to script-src.
    std::string text(std::string_view extra_script_sources = {}) const;
};

struct Capability {
    std::string identifier;
    std::vector<std::string> windows;
    std::vector<std::string> commands;

    bool allows(std::string_view window, std::string_view command) const;
};

// The built-in application configuration of the desktop program.
struct ApplicationConfig {
    ProductIdentity product;
    WindowSpec main_window;  // `start_url` is the content page, relative to the origin
    std::string dev_url;
    std::string dist_dir;
    PageOrigin origin;
    ContentSecurityPolicy csp;
    std::vector<std::string> bundle_icons;
    std::vector<std::string> bundle_external_bin;
    std::vector<Capability> capabilities;

    std::string start_url() const { return origin.text() + "/" + main_window.start_url; }
    bool command_allowed(std::string_view window, std::string_view command) const;
};

// Reads the configuration from its JSON text; the error names the first faulty item.
Result<ApplicationConfig> build_application_context(std::string_view json_text);

}  // namespace teskar::desktop
