/*
 * Loads, checks and stores the desktop connection settings as a small JSON file in the data
 * directory. Reading is forgiving: a failure at any step yields the default settings, standalone
 * and locked. Saving reports its errors instead. Addresses pass through one normaliser, which
 * reading applies again to the stored value, so a file with an unacceptable address also falls
 * back to the defaults.
 */
#include "lib/connection_config.h"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "lib/constants.h"
#include "lib/data_directory.h"
#include "lib/messages.h"

namespace teskar::desktop {

namespace {

constexpr std::string_view kNeedsHttps = "Site Server Mode requires an https:// address.";
constexpr std::string_view kNoUser = "The site-server address must not contain a user name.";
constexpr std::string_view kNoQuery =
    "The site-server address must not contain a query string or a fragment.";
constexpr std::string_view kNeedsHost = "The site-server address must name a host.";
constexpr std::string_view kBadHost = "The site-server address has an invalid host name.";
constexpr std::string_view kBadPort = "The site-server address has an invalid port.";
constexpr std::string_view kBadCharacters =
    "The site-server address contains characters that are not allowed in an address.";

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Strips spaces and the control characters from tab to carriage return, which include line feeds,
// from both ends. The result is a view into `text`, so it must not outlive it.
std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

bool is_label_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; }

// Checks dot-separated labels of 1 to 63 letters, digits or inner hyphens, 253 characters in
// total.
bool valid_host_name(std::string_view host) {
    if (host.size() > 253) return false;
    std::size_t start = 0;
    // The `<=` gives the end of the text one more pass, so a trailing dot is seen as an empty
    // label and refused: for "a." the second pass starts at 2, equal to the size. An empty host
    // fails the same way.
    while (start <= host.size()) {
        const std::size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view label = host.substr(start, dot - start);
        if (label.empty() || label.size() > 63) return false;
        if (label.front() == '-' || label.back() == '-') return false;
        if (!std::all_of(label.begin(), label.end(), is_label_char)) return false;
        start = dot + 1;
    }
    return true;
}

bool valid_ipv6_literal(std::string_view host) {
    // A minimum of 3 leaves at least one character between the brackets.
    if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
    const std::string_view inner = host.substr(1, host.size() - 2);
    return std::all_of(inner.begin(), inner.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
    });
}

bool valid_port(std::string_view port) {
    // Five digits at most keep the value at 99999 or below, so `std::stoi` below cannot overflow
    // or throw.
    if (port.empty() || port.size() > 5) return false;
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const int value = std::stoi(std::string(port));
    return value >= 1 && value <= 65535;
}

// Characters of a URL path: unreserved, sub-delimiters, ':', '@', '/' and percent escapes.
bool valid_path(std::string_view path) {
    for (std::size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (c == '%') {
            // Both hex digits must lie inside the path, so "%4" at the end is refused before they
            // are read.
            if (i + 2 >= path.size()) return false;
            if (!std::isxdigit(static_cast<unsigned char>(path[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
                return false;
            }
            i += 2;
            continue;
        }
        if (std::isalnum(c)) continue;
        if (std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) ==
            std::string_view::npos) {
            return false;
        }
    }
    return true;
}

std::filesystem::path config_file(const std::filesystem::path& data_directory) {
    return data_directory / kConnectionConfigName;
}

}  // namespace

// Splits the address into authority and path, checks the parts, then rebuilds it. The scheme and
// host are lowercased, while the path keeps its case. Authority "Node-1:8443" with path "/ops/"
// gives "node-1:8443/ops/api/v1". Normalising the result again leaves it unchanged, which reading
// a saved address relies on.
Result<std::string> normalize_site_server_url(std::string_view typed) {
    const std::string_view address = trim(typed);
    constexpr std::string_view kScheme = "https://";
    if (address.size() < kScheme.size() || lower(address.substr(0, kScheme.size())) != kScheme) {
        return make_error(std::string(kNeedsHttps));
    }
    const std::string_view rest = address.substr(kScheme.size());
    // Checked before the split, so a "?" directly after the host gets this message rather than the
    // one for a bad host.
    if (rest.find_first_of("?#") != std::string_view::npos)
        return make_error(std::string(kNoQuery));
    const std::size_t path_start = std::min(rest.find('/'), rest.size());
    const std::string_view authority = rest.substr(0, path_start);
    std::string_view path = rest.substr(path_start);
    // Looks at the authority alone, since "@" is a permitted character in the path.
    if (authority.find('@') != std::string_view::npos) return make_error(std::string(kNoUser));
    if (authority.empty()) return make_error(std::string(kNeedsHost));

    std::string_view host = authority;
    std::string_view port;
    const std::size_t colon = authority.rfind(':');
    // A "]" after the last colon means that colon belongs to an IPv6 literal. "[::1]" therefore
    // has no port, while "[::1]:8443" splits into "[::1]" and "8443". A colon with nothing after
    // it is refused as a bad port.
    if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (!valid_port(port)) return make_error(std::string(kBadPort));
    }
    // Reached with an empty host for input such as ":8443", where the authority itself is not
    // empty.
    if (host.empty()) return make_error(std::string(kNeedsHost));
    if (!valid_host_name(host) && !valid_ipv6_literal(host)) {
        return make_error(std::string(kBadHost));
    }
    if (!valid_path(path)) return make_error(std::string(kBadCharacters));

    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    std::string normalized = std::string(kScheme) + lower(host);
    if (!port.empty()) normalized.append(":").append(port);
    normalized.append(path);
    // Trailing slashes are already gone here, so "/api/v1/" is recognised and the suffix is not
    // doubled.
    if (!path.ends_with(kApiPathSuffix)) normalized.append(kApiPathSuffix);
    return normalized;
}

DesktopConnectionConfig read_connection_config(DesktopApp& app) {
    const DesktopConnectionConfig defaults;
    auto data_directory = resolve_data_directory(app);
    if (!data_directory) return defaults;
    auto bytes = app.platform().files.read_file(config_file(data_directory.value()));
    // Covers both a failed read and a read that succeeded without yielding content.
    if (!bytes || !bytes.value()) return defaults;

    // With exceptions turned off, malformed text gives a discarded value, which the object test
    // below rejects.
    const nlohmann::json saved = nlohmann::json::parse(*bytes.value(), nullptr, false);
    if (!saved.is_object()) return defaults;
    const auto mode = saved.find("connection_mode");
    const auto url = saved.find("site_server_url");
    const auto locked = saved.find("configuration_locked");
    // The types must be confirmed first, because `get` throws on a mismatch. One missing or
    // mistyped key discards the whole file, so settings are not mixed with defaults.
    if (mode == saved.end() || !mode->is_string() || url == saved.end() || !url->is_string() ||
        locked == saved.end() || !locked->is_boolean()) {
        return defaults;
    }
    DesktopConnectionConfig config{mode->get<std::string>(), url->get<std::string>(),
                                   locked->get<bool>()};
    if (config.connection_mode == kStandaloneMode) {
        // A leftover address has no use in standalone mode and is dropped without being checked,
        // so it cannot invalidate the file.
        config.site_server_url.clear();
        return config;
    }
    if (config.connection_mode != kSiteServerMode) return defaults;
    auto normalized = normalize_site_server_url(config.site_server_url);
    if (!normalized) return defaults;
    config.site_server_url = normalized.value();
    return config;
}

// Writes the values as given. The caller must have checked the mode and normalised the address, or
// the next read will return the defaults.
Status save_connection_config(DesktopApp& app, const DesktopConnectionConfig& config) {
    auto data_directory = resolve_data_directory(app);
    if (!data_directory) return make_error(data_directory.error());
    FileSystem& files = app.platform().files;
    if (Status created = files.create_dir_all(data_directory.value()); !created) {
        return make_error(messages::cannot_create_data_directory(created.error()));
    }
    // The ordered variant keeps the keys in insertion order; the plain JSON type would sort them.
    nlohmann::ordered_json saved;
    saved["connection_mode"] = config.connection_mode;
    saved["site_server_url"] = config.site_server_url;
    saved["configuration_locked"] = config.configuration_locked;
    Status written = files.write_private_file_atomically(config_file(data_directory.value()),
                                                         saved.dump(2) + "\n");
    if (!written) {
        return make_error("Unable to save the desktop connection configuration: " +
                          written.error());
    }
    return Status::success();
}

}  // namespace teskar::desktop
