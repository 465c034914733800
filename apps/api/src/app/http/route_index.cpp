#include "app/http/route_index.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <restinio/all.hpp>
#include <stdexcept>

namespace teskar::api::http {
namespace {

// The segments of `path` between its "/"s, a trailing "/" dropped; "{name}" becomes "".
std::vector<std::string> declared_segments(std::string_view path) {
    std::vector<std::string> segments;
    std::size_t at = 1;
    while (at <= path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view segment = path.substr(at, end - at);
        segments.emplace_back(segment.starts_with('{') ? std::string_view() : segment);
        at = end + 1;
    }
    return segments;
}

// `path` with unreserved characters decoded, as RESTinio's router reads it; nothing when
// its escapes do not decode.
std::optional<std::string> normalized(std::string_view path) {
    namespace unreserved = restinio::utils::uri_normalization::unreserved_chars;
    try {
        std::string result(unreserved::estimate_required_capacity(path), '\0');
        unreserved::normalize_to(path, result.data());
        return result;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// More segments than any route has.
constexpr std::size_t kMaxSegments = 32;

// The request path's segments as views into `path`, a trailing "/" dropped; their count,
// or kMaxSegments when there are more.
std::size_t request_segments(std::string_view path,
                             std::array<std::string_view, kMaxSegments>& segments) {
    if (!path.starts_with('/')) return 0;
    if (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    std::size_t count = 0;
    for (std::size_t at = 1; at <= path.size(); ++count) {
        if (count == kMaxSegments) return kMaxSegments;
        const std::size_t end = std::min(path.find('/', at), path.size());
        segments[count] = path.substr(at, end - at);
        at = end + 1;
    }
    return count;
}

constexpr std::array<Method, 5> kMethodOrder = {Method::Get, Method::Post, Method::Put,
                                                Method::Patch, Method::Delete};

}  // namespace

RouteIndex::RouteIndex(const RouteTable& routes) {
    auto add = [this](std::string method, const std::string& path, const Route* route) {
        std::vector<std::string> segments = declared_segments(path);
        if (segments.size() >= kMaxSegments) throw std::logic_error("route path too long: " + path);
        if (by_length_.size() <= segments.size()) by_length_.resize(segments.size() + 1);
        by_length_[segments.size()].push_back({std::move(method), std::move(segments), route});
    };
    for (const Route& route : routes.routes()) add(method_name(route.method), route.path, &route);
    for (const SocketRoute& route : routes.socket_routes()) add("GET", route.path, nullptr);
}

template <class Visit>
bool RouteIndex::matching(std::string_view path, Visit visit) const {
    std::optional<std::string> decoded;
    if (path.find('%') != std::string_view::npos) {
        decoded = normalized(path);
        if (!decoded) return false;
        path = *decoded;
    }
    std::array<std::string_view, kMaxSegments> segments;
    const std::size_t count = request_segments(path, segments);
    if (count >= by_length_.size()) return true;
    for (const Entry& entry : by_length_[count]) {
        bool matches = true;
        for (std::size_t i = 0; matches && i < count; ++i) {
            const std::string& declared = entry.segments[i];
            matches = declared.empty() ? !segments[i].empty()
                                       : restinio::impl::is_equal_caseless(declared, segments[i]);
        }
        if (matches && !visit(entry)) break;
    }
    return true;
}

RouteIndex::Match RouteIndex::find(std::string_view method, std::string_view path) const {
    const bool head = method == "HEAD";
    const std::string_view wanted = head ? std::string_view("GET") : method;
    Match match;
    match.decodable = matching(path, [&](const Entry& entry) {
        match.known_path = true;
        if (entry.method != wanted || (head && !entry.route)) return true;
        match.route = entry.route;
        match.socket = entry.route == nullptr;
        return false;
    });
    return match;
}

std::string RouteIndex::allowed_methods(std::string_view path) const {
    std::vector<std::string_view> methods;
    bool answers_head = false;  // a GET route other than a WebSocket's
    matching(path, [&](const Entry& entry) {
        methods.push_back(entry.method);
        answers_head = answers_head || (entry.route && entry.route->method == Method::Get);
        return true;
    });
    std::string allowed;
    for (const Method method : kMethodOrder) {
        const std::string_view name = method_name(method);
        if (std::find(methods.begin(), methods.end(), name) == methods.end()) continue;
        allowed += (allowed.empty() ? "" : ", ") + std::string(name);
        if (method == Method::Get && answers_head) allowed += ", HEAD";
    }
    return allowed;
}

}  // namespace teskar::api::http
