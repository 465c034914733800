/*
 * Answers page requests from the embedded asset table. The request target is turned into a table
 * key, the matching Brotli stream is decompressed in memory, and the reply gets its content type
 * from the key's extension. Path resolution and serving look keys up in the same table, so a
 * resolved key is known to exist there. Nothing is cached here: a repeated request decompresses
 * its stream again.
 */
#include "lib/asset_server.h"

#include <array>
#include <utility>

#include "lib/brotli_stream.h"

namespace teskar::desktop {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Malformed escapes are copied through unchanged instead of failing: "%4" and "%zz" stay as they
// are, while "%41" becomes 4 * 16 + 1 = 65, "A".
std::string percent_decode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = hex_value(text[i + 1]);
            const int low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

bool is_html(std::string_view path) { return path.ends_with(".html"); }

}  // namespace

std::string resolve_asset_path(const EmbeddedAssetTable& table, std::string_view target) {
    std::string_view path = target.substr(0, target.find_first_of("?#"));
    if (path.ends_with('/')) path.remove_suffix(1);
    std::string name = percent_decode(path);
    if (name.starts_with('/')) name.erase(0, 1);
    if (name.empty()) name = "index.html";

    // Order decides the winner. For "/docs/" the name is "docs", so "/docs", "/docs.html" and
    // "/docs/index.html" are tried in turn. The last entry lets an unknown path open the start
    // page, so the result is empty only when the table lacks "/index.html" too.
    const std::array<std::string, 4> candidates = {"/" + name, "/" + name + ".html",
                                                   "/" + name + "/index.html", "/index.html"};
    for (const std::string& candidate : candidates) {
        if (table.find(candidate) != nullptr) return candidate;
    }
    return {};
}

std::string_view content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes = {{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".txt", "text/plain"},
        {".xml", "application/xml"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".wasm", "application/wasm"},
    }};
    // The match is case-sensitive, so ".PNG" gets the octet-stream fallback. Entry order does not
    // matter, because the leading dot keeps ".js" from matching a ".mjs" or ".json" path.
    for (const auto& [extension, type] : kTypes) {
        if (path.ends_with(extension)) return type;
    }
    return "application/octet-stream";
}

SchemeResponse serve_embedded_asset(const EmbeddedAssetTable& table,
                                    const ApplicationConfig& config, std::string_view target) {
    SchemeResponse response;
    // Added before the lookup so that the 404 and 500 replies carry the header as well.
    response.headers.emplace_back("Access-Control-Allow-Origin", config.origin.text());
    const std::string path = resolve_asset_path(table, target);
    const EmbeddedAsset* asset = path.empty() ? nullptr : table.find(path);
    if (asset == nullptr) {
        response.status = 404;
        response.reason = "Not Found";
        response.content_type = "text/plain";
        response.body = "The web interface is not part of this build.";
        return response;
    }
    // The asset refers to its stream by index, which the table must keep within `streams`.
    const EmbeddedStream& stream = table.streams[asset->stream];
    auto bytes = decompress_brotli(stream.bytes, stream.size, stream.decompressed_size);
    if (!bytes) {
        response.status = 500;
        response.reason = "Internal Server Error";
        response.content_type = "text/plain";
        response.body = bytes.error();
        return response;
    }
    response.content_type = content_type_for(path);
    response.body = std::move(bytes).value();
    // The test uses the resolved key, not the target, so a request for "/docs" served from
    // "/docs.html" still gets the policy with that page's script hashes.
    if (is_html(path)) {
        response.headers.emplace_back("Content-Security-Policy",
                                      config.csp.text(asset->script_hashes));
    }
    return response;
}

}  // namespace teskar::desktop
