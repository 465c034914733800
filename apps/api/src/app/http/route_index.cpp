/*
 * Finds the route for a method and path, and lists the methods a path allows. The constructor cuts
 * each declared path into segments and files its place in entries_ either under the whole path or,
 * if it has parameters, under its segment count. matching() normalizes a request path, fetches the
 * candidates from both and merges them by place, so table order decides between fixed and
 * parameter routes. find() stops the walk at the first entry with the right method, while
 * allowed_methods() lets it run to the end.
 */
#include "app/http/route_index.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <restinio/all.hpp>
#include <stdexcept>

namespace teskar::api::http {
namespace {

// More segments than any route may have.
constexpr std::size_t kMaxSegments = 32;

using Segments = std::array<std::string_view, kMaxSegments>;

bool is_parameter_name(std::string_view name) {
    // The cast matters: std::isalnum is undefined for negative char values. Names such as "id" and
    // "_x1" pass; "", "1a" and "a-b" do not.
    auto word = [](char c) { return c == '_' || std::isalnum(static_cast<unsigned char>(c)); };
    return !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0])) &&
           std::all_of(name.begin(), name.end(), word);
}

// The segments of a declared path between its "/"s; "{name}" becomes "" (its name goes
// to `names`).
std::vector<std::string> declared_segments(const std::string& path,
                                           std::vector<std::string>& names) {
    auto refuse = [&](const char* why) {
        throw std::logic_error("route path " + path + ": " + why);
    };
    if (!path.starts_with('/')) refuse("does not start with /");
    std::vector<std::string> segments;
    // The <= lets a trailing "/" show up as an empty segment: for "/a/" (size 3) the second round
    // starts at 3, finds "" and refuses. "/" alone is refused in the same way.
    for (std::size_t at = 1; at <= path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view segment = std::string_view(path).substr(at, end - at);
        if (segment.empty()) refuse("has an empty segment");
        // A one-character segment cannot pass both brace tests, so size() - 2 does not wrap. "{}"
        // has an empty name and falls to the refusal below.
        if (segment.starts_with('{') && segment.ends_with('}') &&
            is_parameter_name(segment.substr(1, segment.size() - 2))) {
            names.emplace_back(segment.substr(1, segment.size() - 2));
            // "" is free to mark a parameter because empty segments were refused above.
            segments.emplace_back();
        } else if (segment.find_first_of("{}") != std::string_view::npos) {
            refuse("has a parameter that is not a whole segment");
        } else {
            segments.emplace_back(segment);
        }
        at = end + 1;
    }
    // At most 31 segments pass, so with_parameters_ has at most 32 lists and split() stays within
    // its array.
    if (segments.size() >= kMaxSegments) refuse("has too many segments");
    return segments;
}

// `path` with unreserved characters decoded, as RESTinio reads a path; nothing when its
// escapes do not decode.
std::optional<std::string> normalized(std::string_view path) {
    namespace unreserved = restinio::utils::uri_normalization::unreserved_chars;
    try {
        // The buffer is sized first because normalize_to writes through a bare pointer.
        std::string result(unreserved::estimate_required_capacity(path), '\0');
        unreserved::normalize_to(path, result.data());
        return result;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The `count` segments of a request path that starts with "/" (its trailing "/" dropped).
void split(std::string_view path, std::size_t count, Segments& segments) {
    // `count` has to be the number of "/" in the path: "/a/b" has 2 and gives "a" and "b". A
    // larger count would start past the end, where substr throws.
    std::size_t at = 1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        segments[i] = path.substr(at, end - at);
        at = end + 1;
    }
}

bool segments_match(const std::vector<std::string>& declared, const Segments& segments) {
    // Candidates were picked by segment count, so the lengths agree already. With "/users/{id}"
    // declared, "/Users/7" matches, while "/users//" leaves an empty second segment and does not.
    for (std::size_t i = 0; i < declared.size(); ++i) {
        const bool matches = declared[i].empty()
                                 ? !segments[i].empty()
                                 : restinio::impl::is_equal_caseless(declared[i], segments[i]);
        if (!matches) return false;
    }
    return true;
}

// A method missing from this list would not be reported by allowed_methods().
constexpr std::array<Method, 5> kMethodOrder = {Method::Get, Method::Post, Method::Put,
                                                Method::Patch, Method::Delete};

}  // namespace

std::size_t RouteIndex::CaselessHash::operator()(std::string_view text) const noexcept {
    std::size_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : text) {
        // Lowered first so that keys CaselessEqual holds equal also hash alike, as the map
        // requires.
        hash ^= static_cast<unsigned char>(restinio::impl::to_lower_case(c));
        hash *= 1099511628211ull;
    }
    return hash;
}

bool RouteIndex::CaselessEqual::operator()(std::string_view a, std::string_view b) const noexcept {
    return a.size() == b.size() && restinio::impl::is_equal_caseless(a, b);
}

RouteIndex::RouteIndex(const RouteTable& routes) {
    auto add = [this](std::string_view method, const std::string& path, const Route* route,
                      const SocketRoute* socket) {
        Entry entry{method, {}, {}, route, socket};
        entry.segments = declared_segments(path, entry.parameter_names);
        // The index the entry will get from the push_back below; it grows with each call, which
        // keeps the place lists ascending.
        const std::size_t place = entries_.size();
        if (entry.parameter_names.empty()) {
            // Paths that differ in method or letter case alone share one list.
            fixed_[path].push_back(place);
        } else {
            // Lists are indexed by segment count, so a path with 3 segments needs at least 4 of
            // them.
            if (with_parameters_.size() <= entry.segments.size())
                with_parameters_.resize(entry.segments.size() + 1);
            with_parameters_[entry.segments.size()].push_back(place);
        }
        entries_.push_back(std::move(entry));
    };
    // Entries point into the table's vectors, so adding routes to the table afterwards could leave
    // them dangling. WebSocket routes are added second and lose to an ordinary GET route of the
    // same path.
    for (const Route& route : routes.routes())
        add(method_name(route.method), route.path, &route, nullptr);
    for (const SocketRoute& route : routes.socket_routes()) add("GET", route.path, nullptr, &route);
}

template <class Visit>
bool RouteIndex::matching(std::string_view path, Visit visit) const {
    std::optional<std::string> decoded;
    // Decoding comes before splitting, and "/" is not an unreserved character: "/%61" becomes
    // "/a", while "/a%2Fb" stays one segment.
    if (path.find('%') != std::string_view::npos) {
        decoded = normalized(path);
        if (!decoded) return false;
        path = *decoded;
    }
    // A target such as "*" decodes but matches no route.
    if (!path.starts_with('/')) return true;
    if (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);

    static const Places kNone;
    const auto fixed = fixed_.find(path);
    const Places& fixed_places = fixed == fixed_.end() ? kNone : fixed->second;
    const auto count = static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
    const Places& parameter_places =
        count < with_parameters_.size() ? with_parameters_[count] : kNone;
    Segments segments;
    // Having candidates also proves that `count` fits the array. Otherwise the segments stay
    // empty, which is fine for fixed entries, as they have no parameters to fill.
    if (!parameter_places.empty()) split(path, count, segments);

    // Both lists in table order, merged.
    auto next_fixed = fixed_places.begin();
    auto next_parameter = parameter_places.begin();
    // Each place is in one list only, so fixed {2, 5} and parameter {3} are visited as 2, 3, 5. A
    // fixed entry needs no comparison, since the lookup matched its whole path.
    while (next_fixed != fixed_places.end() || next_parameter != parameter_places.end()) {
        std::size_t place;
        if (next_parameter == parameter_places.end() ||
            (next_fixed != fixed_places.end() && *next_fixed < *next_parameter)) {
            place = *next_fixed++;
        } else {
            place = *next_parameter++;
            if (!segments_match(entries_[place].segments, segments)) continue;
        }
        if (!visit(entries_[place], segments)) break;
    }
    return true;
}

RouteIndex::Match RouteIndex::find(std::string_view method, std::string_view path) const {
    const bool head = method == "HEAD";
    const std::string_view wanted = head ? std::string_view("GET") : method;
    Match match;
    match.decodable = matching(path, [&](const Entry& entry, const Segments& segments) {
        // Set before the method is compared, so a path known under another method alone is still
        // reported as known.
        match.known_path = true;
        if (entry.method != wanted || (head && !entry.route)) return true;
        match.route = entry.route;
        match.socket = entry.socket;
        std::size_t name = 0;
        // The nth empty segment belongs to the nth name: "/a/{x}/b/{y}" with "/a/1/b/2" gives x =
        // 1 and y = 2. Values are copied because the segments may view text that dies with
        // matching(); names view the index, which must outlive the match.
        for (std::size_t i = 0; i < entry.segments.size(); ++i)
            if (entry.segments[i].empty())
                match.parameters.emplace_back(entry.parameter_names[name++], segments[i]);
        return false;
    });
    return match;
}

std::string RouteIndex::allowed_methods(std::string_view path) const {
    std::vector<std::string_view> methods;
    bool answers_head = false;  // a GET route other than a WebSocket's
    matching(path, [&](const Entry& entry, const Segments&) {
        methods.push_back(entry.method);
        answers_head = answers_head || (entry.route && entry.route->method == Method::Get);
        return true;
    });
    std::string allowed;
    // Walking the fixed order also folds duplicates, so two GET routes on one path give a single
    // "GET".
    for (const Method method : kMethodOrder) {
        const std::string_view name = method_name(method);
        if (std::find(methods.begin(), methods.end(), name) == methods.end()) continue;
        allowed += (allowed.empty() ? "" : ", ") + std::string(name);
        if (method == Method::Get && answers_head) allowed += ", HEAD";
    }
    return allowed;
}

}  // namespace teskar::api::http
