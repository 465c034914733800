#pragma once

#include <string>
#include <string_view>

#include "lib/application_config.h"
#include "lib/embedded_assets.h"
#include "platform/window_host.h"

namespace teskar::desktop {

// The table path a request target is served from: the query string dropped, one trailing "/"
// removed, percent-decoded, then the path, path + ".html", path + "/index.html", "/index.html";
// empty when the table holds none of them.
std::string resolve_asset_path(const EmbeddedAssetTable& table, std::string_view target);

// The content type of a file path, by its extension.
std::string_view content_type_for(std::string_view path);

// Answers a request of the page origin from the table: the file's bytes and type, the
// allow-origin header and, on HTML pages, the content security policy with the page's hashes.
SchemeResponse serve_embedded_asset(const EmbeddedAssetTable& table,
                                    const ApplicationConfig& config, std::string_view target);

}  // namespace teskar::desktop
