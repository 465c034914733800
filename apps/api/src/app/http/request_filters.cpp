/*
 * Decides which Host headers are accepted and which cross-origin headers an answer carries. The
 * host check strips the port before comparing names; the preflight answer extends the headers of
 * an ordinary answer, so both follow the same origin list.
 */
#include "app/http/request_filters.hpp"

#include <algorithm>
#include <restinio/impl/string_caseless_compare.hpp>

namespace teskar::api::http {
namespace {

// An IPv6 literal keeps its brackets, since its colons are not port separators: "[::1]:8000" gives
// "[::1]", "example.org:8000" gives "example.org".
std::string_view host_part(std::string_view header) {
    if (header.starts_with('[')) {
        const auto close = header.find(']');
        return close == std::string_view::npos ? header : header.substr(0, close + 1);
    }
    return header.substr(0, header.find(':'));
}

}  // namespace

bool TrustedHostFilter::accepts(std::optional<std::string_view> host_header) const {
    if (names_.empty()) return true;
    if (!host_header) return false;
    // Host names are compared without regard to letter case (RFC 3986).
    const std::string_view host = host_part(*host_header);
    return std::any_of(names_.begin(), names_.end(), [&](const std::string& name) {
        return restinio::impl::is_equal_caseless(name, host);
    });
}

bool CorsPolicy::allows(std::string_view origin) const {
    // Compared byte for byte, so scheme and port must match too, and "*" is no wildcard.
    return std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

HeaderList CorsPolicy::response_headers(std::optional<std::string_view> origin) const {
    if (!origin || !allows(*origin)) return {};
    // The origin is echoed because browsers reject "*" on answers with credentials.
    return {{"Access-Control-Allow-Origin", std::string(*origin)},
            {"Access-Control-Allow-Credentials", "true"},
            // The web interface runs on another origin and reads download names.
            {"Access-Control-Expose-Headers", "Content-Disposition"},
            {"Vary", "Origin"}};
}

HeaderList CorsPolicy::preflight_headers(std::string_view origin,
                                         std::optional<std::string_view> requested_headers) const {
    // Check allows() first: for an unlisted origin this part is empty, yet the lines below still
    // add theirs.
    HeaderList headers = response_headers(origin);
    headers.emplace_back("Access-Control-Allow-Methods",
                         "DELETE, GET, HEAD, OPTIONS, PATCH, POST, PUT");
    if (requested_headers && !requested_headers->empty())
        headers.emplace_back("Access-Control-Allow-Headers", std::string(*requested_headers));
    headers.emplace_back("Access-Control-Max-Age", "600");
    return headers;
}

}  // namespace teskar::api::http
