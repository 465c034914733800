#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/http/route.hpp"

namespace teskar::api::http {

// The routes of a table by method and path, for what the server decides from a
// request's head before RESTinio's router sees it. Paths match as that router matches
// them: literal segments without regard to letter case and with unreserved characters
// decoded, a parameter for one non-empty segment, a trailing "/" optional.
class RouteIndex {
  public:
    // The table must outlive the index.
    explicit RouteIndex(const RouteTable& routes);

    struct Match {
        const Route* route = nullptr;  // the first of the method whose path matches
        bool socket = false;           // a WebSocket route's path (GET)
        bool known_path = false;       // some route of any method has this path
        bool decodable = true;         // false: the path's escapes do not decode
    };
    // `path` is the request target's path, without the query. HEAD finds the GET route
    // (not a WebSocket's), which answers it.
    Match find(std::string_view method, std::string_view path) const;
    // The methods of the routes whose paths match, HEAD after GET, in a fixed order
    // ("GET, HEAD, POST"); "" when no route has the path.
    std::string allowed_methods(std::string_view path) const;

  private:
    struct Entry {
        std::string method;
        std::vector<std::string> segments;  // "" stands for a parameter
        const Route* route = nullptr;       // nullptr: a WebSocket route
    };
    // Entries in table order, by their number of segments.
    std::vector<std::vector<Entry>> by_length_;

    // Calls `visit` with each entry whose path matches, while it returns true; false
    // when the path does not decode.
    template <class Visit>
    bool matching(std::string_view path, Visit visit) const;
};

}  // namespace teskar::api::http
