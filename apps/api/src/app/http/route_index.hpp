#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/http/route.hpp"

namespace teskar::api::http {

// A matched route's path parameters in path order: each name with its segment as sent,
// unreserved characters decoded (the rest of its escapes are for the route to decode).
using PathParameters = std::vector<std::pair<std::string_view, std::string>>;

// The routes of a table by method and path: the route a request is answered by, and what
// the server decides from a request's head before its body comes. A request is answered
// by the first route in table order whose method and path match. Paths match segment by
// segment: fixed segments without regard to letter case and with escapes of unreserved
// characters decoded, a parameter for one non-empty segment, one trailing "/" optional.
// Fixed paths are looked up directly; paths with parameters by their number of segments.
class RouteIndex {
  public:
    // The table must outlive the index. Throws std::logic_error for a path this matching
    // cannot read: not starting with "/", an empty segment or a parameter sharing its
    // segment with other text.
    explicit RouteIndex(const RouteTable& routes);

    struct Match {
        const Route* route = nullptr;         // the first of the method whose path matches
        const SocketRoute* socket = nullptr;  // a WebSocket route's path (GET)
        PathParameters parameters;            // of `route` or `socket`
        bool known_path = false;              // some route of any method has this path
        bool decodable = true;                // false: the path's escapes do not decode
    };
    // `path` is the request target's path, without the query. HEAD finds the GET route
    // (not a WebSocket's), which answers it.
    Match find(std::string_view method, std::string_view path) const;
    // The methods of the routes whose paths match, HEAD after GET, in a fixed order
    // ("GET, HEAD, POST"); "" when no route has the path.
    std::string allowed_methods(std::string_view path) const;

  private:
    struct Entry {
        std::string_view method;
        std::vector<std::string> segments;  // "" stands for a parameter
        std::vector<std::string> parameter_names;
        const Route* route = nullptr;
        const SocketRoute* socket = nullptr;
    };
    // Letter case aside, for fixed paths looked up by the request's own text.
    struct CaselessHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept;
    };
    struct CaselessEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept;
    };
    // Places in entries_, ascending (table order).
    using Places = std::vector<std::size_t>;

    std::vector<Entry> entries_;  // in table order
    // Fixed paths without their trailing "/".
    std::unordered_map<std::string, Places, CaselessHash, CaselessEqual> fixed_;
    // Paths with parameters, by their number of segments.
    std::vector<Places> with_parameters_;

    // Calls `visit(place, segments)` with each entry whose path matches `path`, in table
    // order, while it returns true; false when the path does not decode.
    template <class Visit>
    bool matching(std::string_view path, Visit visit) const;
};

}  // namespace teskar::api::http
